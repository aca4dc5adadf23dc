#include <memory>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_index.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_check.h"
#include "fuzz/file_set.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/fuzz_targets.h"

namespace kura::fuzz {
namespace {

constexpr std::string_view kTable = "Files";

// Every field of every record in the cursor's order, forwards, then backwards.
void ReadOrder(TDataCursor& cursor) {
  std::vector<std::uint8_t> record(cursor.RecordSize());
  for (const bool forward : {true, false}) {
    forward ? cursor.First() : cursor.Last();
    for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0;
         code = forward ? cursor.Next(record) : cursor.Prior(record)) {
      for (const TFieldDescriptor& field : cursor.Fields().Fields()) {
        const TFieldValue value = cursor.Fields().GetField(field.number, record);
        if (IsBlobType(field.type) && !IsNullValue(value)) cursor.ReadBlobValue(field.number, record);
      }
    }
  }
}

// The index checker over the table's index file, keys compared as the cursor's indexes
// compare them. A damaged file has problems to report; reporting them is what counts.
void CheckIndexes(TDataCursor& cursor) {
  TDataTable& table = cursor.Table();
  if (!table.IndexFile().HeaderProblems(cursor.Fields().Fields()).empty()) return;
  std::vector<std::unique_ptr<TTableIndex>> indexes;
  const TIndexCheckSubject subject{
      .comparisonOf =
          [&](std::uint8_t slot) {
            indexes.push_back(std::make_unique<TTableIndex>(table, cursor.Fields(), slot));
            return KeyComparisonOf(indexes.back()->Layout());
          },
      .recordSlots = table.DataFile().SlotCount(),
      .recordCount = table.Header().recordCount};
  CheckIndexFile(table.IndexFile(), subject);
}

void ReadTable(TDataDirectory& database, bool exclusive) {
  TDataCursor cursor(database);
  cursor.OpenCursor(kTable, {.exclusive = exclusive, .readOnly = true, .checkHeaders = true, .naturalOrder = true});
  ReadOrder(cursor);
  const std::uint8_t indexCount = cursor.Table().IndexFile().SecondaryIndexCount();
  for (std::uint8_t slot = 0; slot <= indexCount; ++slot) {
    cursor.SetIndexByName(cursor.Table().IndexFile().Descriptor(slot).name);
    ReadOrder(cursor);
  }
  CheckIndexes(cursor);
  cursor.CloseCursor();
}

}  // namespace

int FuzzTableFiles(const std::uint8_t* data, std::size_t size) {
  TFuzzDatabase& fuzz = TFuzzDatabase::Instance();
  const TFileSet files = UnpackFileSet({data, size});
  const TScratchFiles scratch = WriteFileSet(fuzz, kTable, files);
  try {
    ReadTable(fuzz.Database(), files.exclusive);
  } catch (const EKuraEngineError&) {
    // A damaged table refused, as it must be, with the engine's error.
  }
  fuzz.RequireClosed(kTable);
  return 0;
}

}  // namespace kura::fuzz
