// The headers stage of verifying and repairing a table.
#include <string>

#include "engine/cursor/verify_pass.h"
#include "engine/storage/formats/header_checks.h"
#include "engine/storage/index/index_definition_checks.h"
#include "engine/storage/tables/data_engine.h"

namespace kura {
namespace {

// A file of slots after its header, and what its header says of them.
struct TSlotFile {
  TBufferedFile& file;
  // The header's next-slot (next-block) number.
  std::uint32_t& nextNumber;
  std::string_view header;
  std::string_view fileName;
  std::string_view slotNoun;
};

// Makes the header count the whole slots the file holds; a repair also cuts off a part of
// a slot an interrupted append left at the end.
void MatchSlotCount(TVerifyPass& pass, const TSlotFile& slots) {
  const auto length = static_cast<std::uint64_t>(slots.file.GetSize());
  const std::uint64_t bytes = length > slots.file.HeaderBytes() ? length - slots.file.HeaderBytes() : 0;
  const auto whole = static_cast<std::uint32_t>(bytes / slots.file.SlotSize());
  if (bytes % slots.file.SlotSize() != 0) {
    pass.log.Problem("The " + std::string(slots.fileName) + " ends in a part of a " + std::string(slots.slotNoun));
    if (pass.repair) slots.file.CutAfterSlot(whole);
  }
  if (slots.nextNumber == whole + 1) return;
  pass.log.Problem("The " + std::string(slots.header) + " counts " + std::to_string(slots.nextNumber - 1) + " " +
                   std::string(slots.slotNoun) + "s, the " + std::string(slots.fileName) + " holds " +
                   std::to_string(whole));
  // A verify changes the count in memory only, to read what the file holds.
  slots.nextNumber = whole + 1;
  if (pass.repair) slots.file.MarkHeaderChanged();
}

// Index definitions the file cannot be opened with are dropped by a repair (the primary
// index falls back to RecordID); their trees are abandoned for the rebuild to clear.
void CheckIndexDefinitions(TVerifyPass& pass) {
  TIndexFile& file = pass.table.IndexFile();
  if (pass.table.IndexMissing()) {
    pass.log.Problem("The index file was missing and was made anew without the table's index definitions");
    if (pass.repair) {
      pass.log.Note("The primary index is rebuilt on RecordID; the definitions of the secondary indexes could not be"
                    " recovered");
    }
  }
  for (std::uint8_t slot = file.SecondaryIndexCount() + 1; slot-- > 0;) {
    const std::vector<std::string> problems = file.DefinitionProblems(slot, pass.fields.Fields());
    for (const std::string& problem : problems) pass.log.Problem("Invalid index definition: " + problem);
    if (problems.empty() || !pass.repair) continue;
    const std::string label = IndexLabel(file.Descriptor(slot), slot);
    file.SetRootPage(slot, 0);
    file.DeleteIndex(slot, true);
    pass.log.Note(slot == kPrimaryIndexSlot
                      ? "The definition of the primary index could not be recovered; the primary index is on RecordID"
                      : "The definition of " + label + " could not be recovered; the index was removed");
  }
  if (!file.TextIndexProblems().empty()) {
    pass.log.TextIndexParameters();
    if (pass.repair) file.ResetTextIndex();
  }
}

}  // namespace

void CheckHeaders(TVerifyPass& pass) {
  pass.log.Headers();
  TDataFile& data = pass.table.DataFile();
  // Records of damaged field descriptors cannot be read, let alone mended (8961).
  CheckDataFileDefinitions(pass.table.Engine().Errors(), pass.table.TableName(), data.Header(), data.Fields());
  MatchSlotCount(pass, {data, data.Header().nextSlot, "data header", "data file", "record slot"});
  if (TBlobFile* blobs = pass.table.BlobFile()) {
    MatchSlotCount(pass, {*blobs, blobs->Header().nextBlock, "BLOB header", "BLOB file", "block"});
  }
  CheckIndexDefinitions(pass);
}

}  // namespace kura
