/*
 * Rebuilds a table by copying its records into a new table and then putting that table in its
 * place. DefinitionOf collects the source's header settings, non-computed fields and index
 * descriptors. CopyRecords walks the source in its current index order and inserts each image into
 * the target, copying BLOBs through the two cursors. OptimizeTable then raises the target's record
 * ID and autoincrement counters to the source's. It deletes the original or keeps it as a backup,
 * and renames the copy to the original name.
 */
#include "engine/cursor/table_optimize.h"

#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

// Copies the BLOB values of a record read from `source` into new images of `target`, the
// stored references of the source meaning nothing in the target's BLOB file.
void CopyBlobs(TDataCursor& source, std::span<const std::uint8_t> stored, TDataCursor& target,
               std::span<std::uint8_t> image) {
  for (const TFieldDescriptor& field : target.Fields().Fields()) {
    if (field.computed || !IsBlobType(field.type)) continue;
    // Presence is read from the stored source record, because the image's BLOB bytes are cleared
    // on the next line.
    const bool present = FieldValuePresent(stored, field);
    std::ranges::fill(FieldValueBytes(image, field), std::uint8_t{0});
    image[field.offset] = 0;
    // An absent BLOB stays zeroed, and the flag byte marks it null in the target image.
    if (present) target.WriteBlobValue(field.number, image, source.ReadBlobValue(field.number, stored));
  }
}

std::uint32_t CopyRecords(TDataCursor& source, TDataCursor& target, TProgressReporter& progress) {
  std::vector<std::uint8_t> record(source.RecordSize());
  std::vector<std::uint8_t> image(target.RecordSize());
  std::uint32_t copied = 0;
  const auto total = static_cast<std::uint32_t>(source.RecordCount());
  source.First();
  // A code of 0 means a record was read; any other code ends the copy.
  for (std::uint16_t code = source.GetCurrentRecord(record); code == 0; code = source.Next(record)) {
    std::ranges::copy(record, image.begin());
    CopyBlobs(source, record, target, image);
    // The copied header, autoincrement value and record ID are kept; unique checks and hashing are
    // skipped.
    target.InsertRecord(image, {.reposition = false,
                                .keepHeader = true,
                                .keepAutoInc = true,
                                .skipUniqueCheck = true,
                                .computeHash = false});
    // The total is read once, before the loop, so progress is reported against the source's count
    // at that moment.
    progress.Report(++copied, total);
  }
  return copied;
}

}  // namespace

TTableDefinition DefinitionOf(TDataTable& table) {
  const TDataFileHeader& header = table.Header();
  TTableDefinition definition;
  TTableCreationParameters& parameters = definition.parameters;
  parameters.localeID = header.localeID;
  parameters.userMajorVersion = header.userMajorVersion;
  parameters.userMinorVersion = header.userMinorVersion;
  parameters.description = header.description;
  parameters.encrypted = header.encrypted;
  if (header.encrypted) {
    // The table is open, so the session holds its password.
    if (const TDataPassword* password = table.Session().FindOrAskPassword(header.passwordCheckValue)) {
      parameters.password = password->Text();
    }
  }
  parameters.indexPageSize = table.IndexFile().PageSize();
  parameters.blobBlockSize = header.blobBlockSize;
  parameters.lastAutoIncValue = header.lastAutoIncValue;
  for (const TFieldDescriptor& field : table.Fields()) {
    if (!field.computed) parameters.fields.push_back(field);
  }
  const TIndexFile& indexes = table.IndexFile();
  definition.primaryIndex = indexes.Descriptor(0);
  // Slot 0 is the primary index; secondary slots run from 1 up to the count inclusive.
  for (std::uint8_t slot = 1; slot <= indexes.SecondaryIndexCount(); ++slot) {
    definition.secondaryIndexes.push_back(indexes.Descriptor(slot));
  }
  parameters.secondaryIndexCount = definition.secondaryIndexes.size();
  return definition;
}

std::uint32_t OptimizeTable(TDataDirectory& directory, std::string_view tableName, std::string_view indexName,
                            bool backup, const TMaintenanceCallbacks& callbacks) {
  TProgressReporter progress(callbacks.progress, directory.Session().ProgressSteps());
  const std::string name(tableName);
  const std::string rebuilt = name + "_optimizing";
  std::uint32_t copied = 0;
  {
    TDataCursor source(directory);
    source.OpenCursor(name, {.exclusive = true});
    // With an index name, records are inserted into the new table in that index's order.
    if (!indexName.empty()) source.SetIndexByName(indexName);
    // The new table is created and closed at once, and is then reopened exclusively through its
    // own cursor.
    directory.CloseTable(directory.CreateTable(rebuilt, DefinitionOf(source.Table())));
    try {
      TDataCursor target(directory);
      target.OpenCursor(rebuilt, {.exclusive = true});
      // Record IDs from the source are kept, and triggers are off, so inserting the copies fires
      // none.
      target.SetKeepRecordIDs(true);
      target.SetTriggersEnabled(false);
      copied = CopyRecords(source, target, progress);
      const TDataFileHeader& counters = source.Table().Header();
      // Raising the counters after the copy stops new records from reusing IDs or autoincrement
      // values the source had already given out.
      target.Table().RaiseLastRecordID(static_cast<std::int32_t>(counters.lastRecordID));
      target.Table().RaiseLastAutoIncValue(static_cast<std::int32_t>(counters.lastAutoIncValue));
      target.CloseCursor();
    } catch (...) {
      source.CloseCursor();
      directory.DeleteTable(rebuilt);
      throw;
    }
  }
  // By here the source cursor's scope has ended, before the original is renamed or deleted.
  if (backup) {
    directory.RenameToBackup(name, name);
  } else {
    directory.DeleteTable(name);
  }
  directory.RenameTable(rebuilt, name);
  progress.Finish();
  return copied;
}

}  // namespace kura
