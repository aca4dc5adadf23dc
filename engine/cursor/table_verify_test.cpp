/*
 * Tests VerifyTable and RepairTable on a 40-record Items table whose closed files are damaged byte
 * by byte, at offsets worked out from the record, BLOB block and index page layouts. Each damage
 * case rebuilds the table, saves its rows and damages it. A verify must log the expected steps and
 * problems and write nothing. The damaged bytes are then restored and repaired, and a second
 * verify must come out clean, with the expected rows and sound indexes. Other tests cover one log
 * detail, a repair without an index file, a forced rebuild, progress reports across the
 * maintenance operations, and the refusals for corrupt field descriptors and tables in use.
 */
#include "engine/cursor/table_verify.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/cursor/record_changes_test_support.h"
#include "engine/cursor/table_optimize.h"
#include "engine/cursor/table_stream.h"
#include "engine/storage/formats/blob_block.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/formats/file_prologue.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/index/index_descriptor.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/index/index_page_format.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura::change_test {
namespace {

using TRow = std::pair<TItem, std::int32_t>;

// Item100 through Item139 fill slots 1 to 40; slot n holds Item(99+n) with RecordID n.
constexpr std::uint32_t kRecords = 40;
// Item100 in slot 1 holds 600 bytes of notes: a chain of 14 blocks of 46 content bytes.
constexpr std::uint32_t kNotesSlot = 1;
// Notes are 600 + i bytes for every i divisible by 3, so slot 1 (i = 0) holds exactly this length.
constexpr std::size_t kNotesLength = 600;
// The notes chains are walked with this size, so a block's position and its content size both
// follow from it.
constexpr std::uint32_t kBlockSize = 64;
constexpr std::size_t kBlockContent = kBlockSize - kBlobBlockHeaderSize;
// The cases write a 4-byte next-block link at 4, a 2-byte bytes-used count at 8 and a 4-byte total
// length at 14, all inside the block header that comes before the content.
constexpr std::size_t kNextBlockOffset = 4;
constexpr std::size_t kBytesUsedOffset = 8;
constexpr std::size_t kTotalLengthOffset = 14;
// Data header fields.
constexpr std::uint64_t kFirstFreeSlotOffset = 25;
// The header counters are 4-byte values written with WriteValue<uint32_t>, so they lie 4 bytes
// apart from the first-free-slot field at 25.
constexpr std::uint64_t kNextSlotOffset = 29;
constexpr std::uint64_t kLastRecordIDOffset = 33;
constexpr std::uint64_t kLastAutoIncOffset = 37;
constexpr std::uint64_t kRecordCountOffset = 41;

// What one pass returns, plus every line it sent to the log callback, so the tests can compare
// logs as well as counts.
struct TPassResult {
  std::uint32_t problems = 0;
  std::vector<std::string> log;
};

// The lines after the first ("... started at <time>"), without the indented details.
std::vector<std::string> Steps(const std::vector<std::string>& log) {
  std::vector<std::string> steps;
  // Starting at 1 skips the first line, whose start time differs from run to run; lines indented
  // by two spaces are details, such as the listed index problems, which the step comparisons
  // ignore.
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (!log[i].starts_with("  ")) steps.push_back(log[i]);
  }
  return steps;
}

// The Items table with 40 records in slots 1-40 (RecordID and Serial = slot), every third
// with notes (page size 1024, so the primary index has a root branch over two leaves).
// Damage is done to its closed files, as a crash or a faulty disk leaves them.
class TableVerifyTest : public table_test::TablesTest {
 protected:
  // The damage loop calls Build again before each case, so every case starts from the same
  // undamaged table.
  void SetUp() override { Build(); }

  void Build() {
    // The old table is deleted first, so a rebuild never appends to the damaged files of the case
    // before.
    if (database_.TableExists(kItems)) database_.DeleteTable(kItems);
    // The table is created and closed, so that the cursor below opens it the way a normal user
    // would.
    database_.CloseTable(database_.CreateTable(kItems, ItemsDefinition()));
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    // City alternates Bonn and Basel; every third record gets notes long enough to need a chain of
    // several BLOB blocks.
    for (std::uint32_t i = 0; i < kRecords; ++i) {
      InsertItem(cursor, {.name = "Item" + std::to_string(100 + i),
                          .count = static_cast<std::int32_t>(i),
                          .city = i % 2 == 0 ? "Bonn" : "Basel",
                          .notes = i % 3 == 0 ? std::string(kNotesLength + i, 'n') : std::string()});
    }
    // The layout is read while the table is open, because the offset helpers use it later, after
    // the files are closed and damaged.
    fields_ = cursor.Table().Fields();
    recordSize_ = cursor.Table().Header().recordSize;
    // The root page and primary key size locate the root branch's first entry: its key, then the
    // child page number, then the subtree record count.
    rootPage_ = cursor.Table().IndexFile().RootPage(kPrimaryIndexSlot);
    keySize_ = cursor.Table().IndexFile().Descriptor(kPrimaryIndexSlot).keySize;
  }

  static TMaintenanceCallbacks Collect(std::vector<std::string>& log) {
    // The lambda holds the vector by reference, so the vector must outlive the pass; Verify and
    // Repair keep it in the result they return.
    return {.progress = {}, .log = [&log](std::string_view line) { log.emplace_back(line); }};
  }
  TPassResult Verify() {
    TPassResult result;
    result.problems = VerifyTable(database_, kItems, Collect(result.log));
    return result;
  }
  TPassResult Repair() {
    TPassResult result;
    // forceIndexRebuild is false here, so indexes are rebuilt only when the pass finds them
    // invalid.
    result.problems = RepairTable(database_, kItems, false, Collect(result.log));
    return result;
  }

  // The records in slot order, each with its RecordID.
  std::vector<TRow> Rows() {
    TDataCursor cursor(database_);
    // naturalOrder walks the slots rather than an index, so the rows stay comparable even when the
    // indexes are broken or rebuilt; checkHeaders rejects a table whose headers are still wrong.
    cursor.OpenCursor(kItems, {.checkHeaders = true, .naturalOrder = true});
    std::vector<TRow> rows;
    std::vector<std::uint8_t> record(cursor.RecordSize());
    cursor.First();
    // The walk stops at the first non-zero code, which ends the rows at the last record.
    for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
      rows.emplace_back(ItemOf(cursor, record), RecordIDOf(record));
    }
    return rows;
  }

  std::string Data() const { return engine_.TableDataExtension(); }
  std::string Index() const { return engine_.TableIndexExtension(); }
  std::string Blob() const { return engine_.TableBlobExtension(); }
  std::string Path(const std::string& extension) const { return directory_.File(kItems + extension); }

  std::uint64_t SlotOffset(std::uint32_t slot) const {
    // The field count is passed along with the record size, so the slot position is computed the
    // way the data file lays it out.
    return RecordSlotPosition(slot, static_cast<std::uint16_t>(fields_.size()), recordSize_);
  }
  std::uint64_t FieldOffset(std::uint32_t slot, std::uint16_t field) const {
    // Field numbers are 1-based, so Notes, field 5, is found at fields_[4].
    return SlotOffset(slot) + fields_[field - 1].offset;
  }
  static std::uint64_t BlockOffset(std::uint32_t block) { return BlobBlockPosition(block, kBlockSize); }
  // Index pages are 1024 bytes from kDataStart on, so page 3 starts at kDataStart + 2048.
  std::uint64_t PageOffset(std::uint32_t page) const { return TIndexFile::kDataStart + (page - 1) * 1024ull; }

  std::vector<std::uint8_t> Read(const std::string& extension, std::uint64_t offset, std::size_t length) const {
    std::ifstream file(Path(extension), std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    std::vector<std::uint8_t> bytes(length);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    return bytes;
  }
  void Write(const std::string& extension, std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
    // Opening with in as well as out keeps the file's other bytes; out alone would truncate the
    // file.
    std::fstream file(Path(extension), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  template <typename T>
  T ReadValue(const std::string& extension, std::uint64_t offset) const {
    // Values are read and written little-endian through the engine's byte codec, matching the
    // on-disk fields they damage.
    return ReadLE<T>(Read(extension, offset, sizeof(T)).data());
  }
  template <typename T>
  void WriteValue(const std::string& extension, std::uint64_t offset, T value) const {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    WriteLE<T>(bytes.data(), value);
    Write(extension, offset, bytes);
  }
  // The n-th block (1-based) of the notes chain of slot 1.
  std::uint32_t NotesBlock(std::uint32_t n) const {
    // The field's first byte is skipped to reach the first block number; each further step follows
    // the next-block link, so NotesBlock(1) follows none and NotesBlock(2) follows one.
    auto block = ReadValue<std::uint32_t>(Data(), FieldOffset(kNotesSlot, kNotesField) + 1);
    while (--n > 0) block = ReadValue<std::uint32_t>(Blob(), BlockOffset(block) + kNextBlockOffset);
    return block;
  }
  // Writes the record of `slot` with its hash made to fit.
  void WriteRecord(std::uint32_t slot, std::vector<std::uint8_t> record) const {
    // The hash is made to fit, so the record shows only the intended damage, such as a duplicate
    // key, and no checksum problem.
    SetRecordHash(record, ComputeRecordHash(record, fields_));
    Write(Data(), SlotOffset(slot), record);
  }

  // Puts the directory's files back as they were.
  void Restore(const TFileBytes& files) const {
    // Files the snapshot lacks are removed. An example is an index file that opening the table for
    // a verify made anew, so the repair finds it missing too.
    for (const auto& entry : std::filesystem::directory_iterator(directory_.Path())) {
      if (!files.contains(entry.path().filename().string())) std::filesystem::remove(entry.path());
    }
    for (const auto& [name, bytes] : files) {
      // The files are truncated and rewritten, so a file longer than its snapshot loses its extra
      // bytes.
      std::ofstream(directory_.File(name), std::ios::binary | std::ios::trunc)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }

  std::vector<TFieldDescriptor> fields_;
  std::uint16_t recordSize_ = 0;
  std::uint32_t rootPage_ = 0;
  std::uint16_t keySize_ = 0;
};

// Deleted slots are not damage; both passes must find nothing, and the repair must keep the 10
// live records.
TEST_F(TableVerifyTest, ASoundTableWithDeletedSlotsPassesAndVerifyingChangesNothing) {
  {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    // The first slots go: index entries name slots above the record count.
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(GoToName(cursor, "Item" + std::to_string(100 + i)));
      cursor.DeleteRecord();
    }
  }
  // The byte snapshot proves that a verify leaves every file exactly as it was.
  const TFileBytes before = ReadFiles(directory_.Path());
  const TPassResult verify = Verify();
  EXPECT_EQ(verify.problems, 0u);
  ASSERT_FALSE(verify.log.empty());
  EXPECT_TRUE(verify.log[0].starts_with("Verification of table Items started at 2")) << verify.log[0];
  EXPECT_EQ(Steps(verify.log), (std::vector<std::string>{"Verifying headers", "Verifying record, index, and BLOB data",
                                                         "Verifying index data"}));
  EXPECT_EQ(ReadFiles(directory_.Path()), before);
  const TPassResult repair = Repair();
  EXPECT_EQ(repair.problems, 0u);
  ASSERT_FALSE(repair.log.empty());
  EXPECT_TRUE(repair.log[0].starts_with("Repair of table Items started at 2")) << repair.log[0];
  EXPECT_EQ(Steps(repair.log), (std::vector<std::string>{"Repairing headers", "Repairing record, index, and BLOB data",
                                                         "Repairing index data"}));
  // 40 records minus the 30 deleted leaves 10.
  EXPECT_EQ(Rows().size(), 10u);
}

// One kind of damage: the problem lines verify writes besides its steps, in log order,
// lines only a repair writes, and the records after the repair (from those before the
// damage).
struct TDamageCase {
  std::string name;
  // Runs against the closed files of a freshly built table.
  std::function<void()> damage;
  std::vector<std::string> headerLines{};
  std::vector<std::string> recordLines{};
  std::vector<std::string> indexLines{};
  // By default the repair keeps every record unchanged.
  std::function<void(std::vector<TRow>&)> expectRows = [](std::vector<TRow>&) {};
  // (line, note): the repair writes the note after the line.
  std::vector<std::pair<std::string, std::string>> repairNotes{};
};

// The one line the index stage logs for any number of index problems; the listed details are
// indented and not compared.
constexpr std::string_view kIndexesInvalid = "Indexes do not match record data and are invalid";

// The steps of a pass with the case's lines. A repair marks the problems it mends, not
// those of BLOB chains (which name their field) and of the indexes, which it words itself.
std::vector<std::string> ExpectedSteps(const TDamageCase& damage, bool repair) {
  // A repair turns "Record ID 2 for physical record #3 is invalid" into "... is invalid, error
  // fixed". The index line gets ", starting to fix indexes" instead, and Notes chain lines stay as
  // they are; each repair note follows its line.
  std::vector<std::string> lines;
  const auto add = [&](const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
      if (!repair || problem.ends_with("(field Notes)")) {
        lines.push_back(problem);
      } else {
        lines.push_back(problem + (problem == kIndexesInvalid ? ", starting to fix indexes" : ", error fixed"));
      }
      for (const auto& [after, note] : damage.repairNotes) {
        if (repair && after == problem) lines.push_back(note);
      }
    }
  };
  lines.emplace_back(repair ? "Repairing headers" : "Verifying headers");
  add(damage.headerLines);
  lines.emplace_back(repair ? "Repairing record, index, and BLOB data" : "Verifying record, index, and BLOB data");
  add(damage.recordLines);
  lines.emplace_back(repair ? "Repairing index data" : "Verifying index data");
  add(damage.indexLines);
  return lines;
}

TEST_F(TableVerifyTest, VerifyReportsDamageAndRepairMendsIt) {
  const std::string notesFault = " in BLOB file for physical record #1 (field Notes)";
  const std::string lostNotes = "Could not recover BLOB data for field Notes in physical record #1";
  const std::string freeBlocks = "The list of free blocks in the BLOB header is invalid";
  const std::string indexes(kIndexesInvalid);
  // Row 0 is slot 1; its notes shrink to what the broken chain still yields, and 0 means the value
  // became NULL.
  const auto notes = [](std::size_t length) {
    return [length](std::vector<TRow>& rows) { rows[0].first.notes.resize(length); };
  };
  // The mended record gets 41, the RecordID after the highest, 40; row 2 is slot 3 because rows
  // count from 0 and slots from 1.
  const auto newRecordID = [](std::size_t row) { return [row](std::vector<TRow>& rows) { rows[row].second = 41; }; };
  // The descriptor of the full-text slot within the index file's descriptor area.
  const std::uint64_t textIndexName = TIndexFile::kDescriptorAreaOffset + kIndexDescriptorSize * kTextIndexSlot;
  // A field-number position in the descriptor of the City index (slot 2). The case writes the
  // Notes field number there, which the expected message reports as field 5.
  const std::uint64_t cityFirstField = TIndexFile::kDescriptorAreaOffset + kIndexDescriptorSize * 2 + 259;
  const std::vector<TDamageCase> cases = {
      {.name = "a RecordID that another record has",
       .damage = [&] { WriteValue<std::int32_t>(Data(), SlotOffset(3) + kRecordIDOffset, 2); },
       .recordLines = {"Record ID 2 for physical record #3 is invalid"},
       // "City" is not unique: its keys end in the RecordID.
       .indexLines = {indexes},
       .expectRows = newRecordID(2)},
      {.name = "a RecordID below 1",
       .damage = [&] { WriteValue<std::int32_t>(Data(), SlotOffset(5) + kRecordIDOffset, -7); },
       .recordLines = {"Record ID -7 for physical record #5 is invalid"},
       .indexLines = {indexes},
       .expectRows = newRecordID(4)},
      {.name = "a bad record hash",
       .damage = [&] { WriteValue<std::uint8_t>(Data(), SlotOffset(4) + kRecordHashOffset, 0x5A); },
       .recordLines = {"Checksum for physical record #4 (logical record ID of 4) is invalid and the data is most "
                       "likely corrupted"}},
      {.name = "a BLOB reference outside the BLOB file",
       .damage = [&] { WriteValue<std::int32_t>(Data(), FieldOffset(kNotesSlot, kNotesField) + 1, 9999); },
       .recordLines = {"Invalid BLOB offset" + notesFault, freeBlocks},
       .expectRows = notes(0),
       .repairNotes = {{"Invalid BLOB offset" + notesFault, lostNotes}}},
      {.name = "a BLOB link outside the BLOB file",
       .damage = [&] { WriteValue<std::int32_t>(Blob(), BlockOffset(NotesBlock(2)) + kNextBlockOffset, 9999); },
       .recordLines = {"Invalid intra-block pointer" + notesFault, freeBlocks},
       .expectRows = notes(2 * kBlockContent)},
      {.name = "a BLOB link back into its chain",
       .damage = [&] {
         // Block 2 links back to block 1. The chain then holds only its first two blocks: 2 × 46 =
         // 92 bytes.
         WriteValue<std::int32_t>(Blob(), BlockOffset(NotesBlock(2)) + kNextBlockOffset,
                                  static_cast<std::int32_t>(NotesBlock(1)));
       },
       .recordLines = {"Recursive intra-block pointer" + notesFault, freeBlocks},
       .expectRows = notes(2 * kBlockContent)},
      {.name = "a BLOB block using more than it holds",
       .damage = [&] { WriteValue<std::uint16_t>(Blob(), BlockOffset(NotesBlock(1)) + kBytesUsedOffset, 100); },
       .recordLines = {"Invalid block size" + notesFault, freeBlocks},
       .expectRows = notes(kBlockContent)},
      {.name = "a BLOB length its chain does not hold",
       .damage = [&] { WriteValue<std::int32_t>(Blob(), BlockOffset(NotesBlock(1)) + kTotalLengthOffset, 601); },
       // The chain is whole: its bytes are the value.
       .recordLines = {"BLOB size mismatch" + notesFault}},
      {.name = "an index page with a wrong record count",
       .damage = [&] {
         // The subtree record count of the root branch's first entry, after its key and 4-byte
         // child page number; one more than the child holds.
         const std::uint64_t count = PageOffset(rootPage_) + kPageHeaderSize + keySize_ + 4;
         WriteValue<std::uint32_t>(Index(), count, ReadValue<std::uint32_t>(Index(), count) + 1);
       },
       .indexLines = {indexes}},
      {.name = "a missing index file",
       .damage = [&] { std::filesystem::remove(Path(Index())); },
       .headerLines = {"The index file was missing and was made anew without the table's index definitions"},
       .indexLines = {indexes},
       .repairNotes = {{"The index file was missing and was made anew without the table's index definitions",
                        "The primary index is rebuilt on RecordID; the definitions of the secondary indexes could "
                        "not be recovered"}}},
      {.name = "an index on a BLOB field",
       .damage = [&] { WriteValue<std::int16_t>(Index(), cityFirstField, kNotesField); },
       .headerLines = {"Invalid index definition: the index 'City' (slot 2) names field 5, which cannot be a key "
                       "field"},
       .indexLines = {indexes},
       .repairNotes = {{"Invalid index definition: the index 'City' (slot 2) names field 5, which cannot be a key "
                        "field",
                        "The definition of the index 'City' (slot 2) could not be recovered; the index was "
                        "removed"}}},
      {.name = "a damaged full-text descriptor",
       .damage = [&] { WriteValue<std::uint8_t>(Index(), textIndexName + 6, 'a'); },
       .headerLines = {"Invalid or corrupt text indexing parameters in index"}},
      {.name = "a data header that lags behind an append",
       .damage = [&] {
         // A next slot of 40 means 39 slots, one fewer than the file holds, as if a record was
         // appended but its header was not updated.
         WriteValue<std::uint32_t>(Data(), kNextSlotOffset, kRecords);
         WriteValue<std::uint32_t>(Data(), kRecordCountOffset, kRecords - 1);
       },
       .headerLines = {"The data header counts 39 record slots, the data file holds 40"},
       .recordLines = {"The data header counts 39 records, the table holds 40"}},
      {.name = "part of a record slot after the last",
       .damage = [&] { Write(Data(), SlotOffset(kRecords + 1), std::vector<std::uint8_t>(10, 0x33)); },
       .headerLines = {"The data file ends in a part of a record slot"}},
      {.name = "stale counters",
       .damage = [&] {
         // Both counters lag behind the value 40 that slot 40 holds.
         WriteValue<std::uint32_t>(Data(), kLastRecordIDOffset, 30);
         WriteValue<std::uint32_t>(Data(), kLastAutoIncOffset, 10);
       },
       .recordLines = {"The data header's last record ID 30 is below the record ID 40 a record holds",
                       "The data header's last AutoInc value 10 is below the value 40 a record holds"}},
      {.name = "a chain of deleted slots through a live record",
       .damage = [&] { WriteValue<std::uint32_t>(Data(), kFirstFreeSlotOffset, 7); },
       .recordLines = {"The chain of deleted record slots in the data header is invalid"}},
      {.name = "a duplicate in the unique primary index",
       .damage = [&] {
         // Slot 6 gets the name of slot 5, Item104, with its hash made to fit. The rebuild inserts
         // slot 5 first in slot order, so slot 6 (row 5) is refused by the unique primary index
         // and removed.
         std::vector<std::uint8_t> record = Read(Data(), SlotOffset(6), recordSize_);
         const std::vector<std::uint8_t> name = Read(Data(), FieldOffset(5, kNameField), 22);
         std::ranges::copy(name, record.begin() + fields_[kNameField - 1].offset);
         WriteRecord(6, record);
       },
       .indexLines = {indexes},
       .expectRows = [](std::vector<TRow>& rows) { rows.erase(rows.begin() + 5); },
       .repairNotes = {{indexes,
                        "Error rebuilding index keys for physical record #6 (Kura Engine Error # 9729 Duplicate key "
                        "found in the index 'Primary' of the table 'Items'), the record was removed from the table"}}},
  };
  for (const TDamageCase& damage : cases) {
    SCOPED_TRACE(damage.name);
    // Each case starts from a fresh table, so damage from one case never carries into the next.
    Build();
    // The rows before the damage are what the repair must give back, as adjusted by expectRows.
    std::vector<TRow> rows = Rows();
    damage.damage();
    const TFileBytes damaged = ReadFiles(directory_.Path());

    const TPassResult verify = Verify();
    EXPECT_GT(verify.problems, 0u);
    EXPECT_EQ(Steps(verify.log), ExpectedSteps(damage, false));
    // Verifying writes nothing (opening a table makes a missing index file anew).
    const TFileBytes verified = ReadFiles(directory_.Path());
    // Only files that existed after the damage are compared, since a verify may make a missing
    // index file anew.
    for (const auto& [name, bytes] : damaged) EXPECT_TRUE(verified.at(name) == bytes) << name;

    // The damaged bytes come back before the repair, undoing whatever opening the table for the
    // verify created.
    Restore(damaged);
    const TPassResult repair = Repair();
    // A repair reports at least the problems the verify reported for the same bytes.
    EXPECT_GE(repair.problems, verify.problems);
    EXPECT_EQ(Steps(repair.log), ExpectedSteps(damage, true));

    // A second verify finds nothing left to mend.
    const TPassResult after = Verify();
    EXPECT_EQ(after.problems, 0u) << testing::PrintToString(after.log);
    damage.expectRows(rows);
    EXPECT_EQ(Rows(), rows);
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems, {.checkHeaders = true});
    // The indexes of the repaired table also check clean when opened through a cursor.
    EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
  }
}

TEST_F(TableVerifyTest, AWrongSubtreeCountIsNamedInTheLog) {
  // The root branch's first entry: after its key come the 4-byte child page and the 4-byte count
  // of records under it.
  const std::uint64_t entry = PageOffset(rootPage_) + kPageHeaderSize + keySize_;
  const auto child = ReadValue<std::uint32_t>(Index(), entry);
  const auto count = ReadValue<std::uint32_t>(Index(), entry + 4);
  WriteValue<std::uint32_t>(Index(), entry + 4, count + 1);
  const TPassResult verify = Verify();
  // The last log line is the indented detail naming the child page, its real count and the raised
  // count.
  EXPECT_EQ(verify.log.back(), "  the primary index: page " + std::to_string(child) + " holds " +
                                   std::to_string(count) + " records, its parent entry counts " +
                                   std::to_string(count + 1));
}

// With the index file gone, the repair makes only a primary index on RecordID; all 40 records
// stay, and Item100 comes first because it holds RecordID 1.
TEST_F(TableVerifyTest, ARepairWithoutAnIndexFileLeavesAPrimaryIndexOnRecordID) {
  std::filesystem::remove(Path(Index()));
  Repair();
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems, {.checkHeaders = true});
  const TIndexFile& file = cursor.Table().IndexFile();
  EXPECT_TRUE(IsDefaultPrimaryIndex(file.Descriptor(kPrimaryIndexSlot)));
  EXPECT_EQ(file.SecondaryIndexCount(), 0);
  EXPECT_EQ(cursor.RecordCount(), static_cast<std::int32_t>(kRecords));
  EXPECT_EQ(Names(cursor).front(), "Item100");
}

TEST_F(TableVerifyTest, AForcedRebuildRebuildsSoundIndexes) {
  std::vector<std::string> log;
  // A forced rebuild of sound indexes finds no problems, so only the plain step lines are logged,
  // yet every index is still rebuilt.
  EXPECT_EQ(RepairTable(database_, kItems, true, Collect(log)), 0u);
  EXPECT_EQ(Steps(log), (std::vector<std::string>{"Repairing headers", "Repairing record, index, and BLOB data",
                                                  "Repairing index data"}));
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
  EXPECT_EQ(cursor.RecordCount(), static_cast<std::int32_t>(kRecords));
}

TEST_F(TableVerifyTest, LongOperationsReportProgressInSessionSteps) {
  // Progress is reported only after a gain of at least 30 percent, and 100 is always reported at
  // the end.
  session_.SetProgressSteps(30);
  std::vector<std::uint16_t> reports;
  const TMaintenanceCallbacks callbacks{.progress = [&](std::uint16_t percent) { reports.push_back(percent); },
                                        .log = {}};
  const auto check = [&](const char* operation) {
    SCOPED_TRACE(operation);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 100);
    // The last gap is not checked, since the step to 100 may be shorter than 30.
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) EXPECT_GE(reports[i] - reports[i - 1], 30);
    EXPECT_GE(reports.front(), 30);
    reports.clear();
  };
  VerifyTable(database_, kItems, callbacks);
  check("verify");
  RepairTable(database_, kItems, true, callbacks);
  // A forced repair reports exactly three steps of 30 and then 100.
  EXPECT_EQ(reports, (std::vector<std::uint16_t>{30, 60, 90, 100}));
  check("repair");
  OptimizeTable(database_, kItems, "", false, callbacks);
  check("optimize");
  std::stringstream stream;
  {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    SaveToStream(cursor, stream, false, callbacks);
  }
  check("save");
  // The copy has the same definition, so the 40 saved records load back into it.
  database_.CloseTable(database_.CreateTable("Copy", ItemsDefinition()));
  TDataCursor copy(database_);
  copy.OpenCursor("Copy");
  EXPECT_EQ(LoadFromStream(copy, stream, false, callbacks), kRecords);
  check("load");
}

TEST_F(TableVerifyTest, RecordsOfDamagedFieldDescriptorsAreNeitherReadNorChanged) {
  constexpr std::uint64_t kSecondFieldOffset = kFileHeaderSize + kFieldDescriptorSize + 172;
  // Corrupts the second field descriptor in the data file header.
  WriteValue<std::uint16_t>(Data(), kSecondFieldOffset, 3);
  const TFileBytes before = ReadFiles(directory_.Path());
  // Both passes must stop with kErrHeaderCorrupt before reading records; even the repair leaves
  // every byte unchanged.
  EXPECT_EQ(storage_test::EngineCodeOf([&] { Verify(); }), kErrHeaderCorrupt);
  EXPECT_EQ(storage_test::EngineCodeOf([&] { Repair(); }), kErrHeaderCorrupt);
  EXPECT_EQ(ReadFiles(directory_.Path()), before);
}

TEST_F(TableVerifyTest, ATableInUseIsNeitherVerifiedNorRepaired) {
  TDataCursor cursor(database_);
  // The open cursor keeps the table in use, so both passes refuse it with an engine error.
  cursor.OpenCursor(kItems);
  EXPECT_THROW(VerifyTable(database_, kItems), EKuraEngineError);
  EXPECT_THROW(RepairTable(database_, kItems), EKuraEngineError);
}

}  // namespace
}  // namespace kura::change_test
