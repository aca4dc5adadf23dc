// Runs the built kura program on tables whose index files are written with TIndexFile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/table_format_test_support.h"
#include "engine/storage/index/index_test_support.h"
#include "engine/storage/index/index_tree.h"
#include "engine/storage/keys/key_layout.h"
#include "engine/storage/tables/data_engine.h"
#include "tools/kura/kura_run_test_support.h"

namespace kura {
namespace {

using tool_test::RunKura;

// Used for the data file header and the index file alike, and by Patch to find a page in the file.
constexpr std::uint32_t kPageSize = 1024;
// Enough records that the primary tree gets a branch root above several leaves; both indexes are
// expected to report 300 entries.
constexpr std::uint32_t kRecords = 300;
// The field number of Age, used in the table image and in the index field.
constexpr std::uint16_t kAge = 2;
// Bytes before a page's first entry; the damage offsets below count from it.
constexpr std::size_t kPageHeader = 13;
// RecordID keys take 5 bytes: a leaf entry 9, a branch entry 13.
constexpr std::size_t kLeafEntry = 9;
constexpr std::size_t kBranchEntry = 13;

// A 9-byte key of the ByAge index, matching its expected key_size: a leading byte 1, then age and
// RecordID big-endian with the top bit flipped, so unsigned byte order follows the signed values.
std::vector<std::uint8_t> AgeKey(std::uint32_t age, std::uint32_t recordID) {
  std::vector<std::uint8_t> key(9);
  key[0] = 1;
  WriteBE<std::uint32_t>(&key[1], age ^ 0x80000000U);
  WriteBE<std::uint32_t>(&key[5], recordID ^ 0x80000000U);
  return key;
}

class KuraCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, hence the writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kura_check_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    WriteTable();
  }

  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Table() const { return directory_ + "/People"; }
  std::string IndexPath() const { return Table() + ".idx"; }

  // "People" with kRecords records (their slots are not read): the default primary index
  // and a non-unique, duplicate-byte packed index on Age, both holding every record.
  void WriteTable() {
    format_test::TTableImage image = format_test::NewTableImage({
        {.number = 1, .name = "Name", .type = kTypeString, .declaredSize = 20},
        {.number = kAge, .name = "Age", .type = kTypeInteger},
    });
    // Matches the page size the index file is given below.
    image.header.indexPageSize = kPageSize;
    // The header counts agree with kRecords slots: the next slot is one past them.
    image.header.nextSlot = kRecords + 1;
    image.header.recordCount = kRecords;
    image.header.lastRecordID = kRecords;
    image.slots.assign(kRecords, std::vector<std::uint8_t>(image.header.recordSize));
    image.WriteFile(Table() + ".dat");

    TDataEngine engine;
    index_test::TIndexTable table(engine, Table());
    TIndexFile file(table);
    file.SetFileName(IndexPath());
    file.SetPageSize(kPageSize);
    file.Create();
    file.InitIndexHeader();
    const TIndexField age{.number = kAge};
    // The info test expects this index as slot 1 with unique false, nocase false and compression
    // dupbyte.
    const std::uint8_t slot = file.AddSecondaryIndex(
        MakeIndexDescriptor("ByAge", std::span(&age, 1), false, false, TIndexCompression::icDuplicateByte, image.fields),
        image.fields);
    const TKeyLayout primaryLayout(image.fields, DefaultPrimaryKeyDefinition(), 0, engine.Errors(), "People");
    const TKeyLayout ageLayout(image.fields, KeyDefinitionOf(file.Descriptor(slot)), 0, engine.Errors(), "People");
    TIndexTree primary(file, 0, KeyComparisonOf(primaryLayout));
    TIndexTree byAge(file, slot, KeyComparisonOf(ageLayout));
    // record % 7 gives ages 0 to 6, so the Age index holds many equal ages, told apart by the
    // RecordID in each key.
    for (std::uint32_t record = 1; record <= kRecords; ++record) {
      primary.Insert(index_test::RecordIDKey(record), record);
      byAge.Insert(AgeKey(record % 7, record), record);
    }
    primaryRoot_ = file.RootPage(0);
    // The root's second child, a leaf of RecordIDs.
    primaryLeaf_ = file.GetPage(primaryRoot_, 0)->EntryPointer(2);
    // Flushed before closing and copying, so the pristine copy holds the finished trees.
    index_test::Flush(file);
    file.Close();
    // Kept for Restore, so that each damage case starts from the sound file.
    std::filesystem::copy_file(IndexPath(), directory_ + "/pristine.idx");
  }

  void Patch(std::uint32_t page, std::size_t offset, std::vector<std::uint8_t> bytes) const {
    std::fstream file(IndexPath(), std::ios::binary | std::ios::in | std::ios::out);
    // Pages count from 1 after DataStart: page 3 at offset 10 lies at DataStart + 2 * 1024 + 10.
    file.seekp(static_cast<std::streamoff>(TIndexFile::DataStart() + (page - 1ULL) * kPageSize + offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  void Restore() const {
    std::filesystem::copy_file(directory_ + "/pristine.idx", IndexPath(),
                               std::filesystem::copy_options::overwrite_existing);
  }

  std::string directory_;
  std::uint32_t primaryRoot_ = 0;
  std::uint32_t primaryLeaf_ = 0;
};

TEST_F(KuraCheckTest, ASoundTableIsOk) {
  const tool_test::TKuraRun run = RunKura({"check", Table()}, directory_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ok\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(KuraCheckTest, DamagedPagesAreReported) {
  // Each damage writes bytes into one page and names a text check must print: E7 03 00 00 is 999
  // little-endian in the count of the root's first entry, a zero in the leaf's second key puts it
  // below the first, offset 7 of the leaf holds its link to the next page, and 255 as a child
  // pointer lies past the file.
  const struct {
    std::uint32_t page;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    std::string problem;
  } damages[] = {
      {primaryRoot_, kPageHeader + 5 + 4, {0xE7, 0x03, 0, 0},
       "the primary index: page 1 holds 57 records, its parent entry counts 999\n"},
      {primaryLeaf_, kPageHeader + kLeafEntry + 1, {0}, "the primary index: page " + std::to_string(primaryLeaf_) +
                                                            ": entry 2 is not above entry 1\n"},
      {primaryLeaf_, 7, {0, 0, 0, 0}, "links on to page 0 instead of page"},
      {primaryRoot_, kPageHeader + kBranchEntry + 5, {0xFF, 0, 0, 0}, "child page 255 is not a page of the file"},
      {primaryRoot_, 0, {7}, "the page type is unknown"},
  };
  for (const auto& damage : damages) {
    // Restoring first keeps the damages from adding up.
    Restore();
    Patch(damage.page, damage.offset, damage.bytes);
    const tool_test::TKuraRun run = RunKura({"check", Table()}, directory_);
    EXPECT_EQ(run.status, 1) << damage.problem;
    EXPECT_NE(run.out.find(damage.problem), std::string::npos) << run.out;
    // No damaged table may print the ok line.
    EXPECT_EQ(run.out.find("ok\n"), std::string::npos);
  }
}

TEST_F(KuraCheckTest, HeaderProblemsAndMissingFilesAreReported) {
  // Page 0 is no page; the free-list head at offset 25 points past the file.
  std::fstream header(IndexPath(), std::ios::binary | std::ios::in | std::ios::out);
  // FF FF is 65535 little-endian, the number in the expected message.
  header.seekp(25);
  header.write("\xFF\xFF\x00\x00", 4);
  header.close();
  tool_test::TKuraRun run = RunKura({"check", Table()}, directory_);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "the free-list head 65535 is not a page of the file\n");

  // Without the index file, check prints the engine's missing-table error for the table path on
  // standard error and nothing on standard output.
  std::filesystem::remove(IndexPath());
  run = RunKura({"check", Table()}, directory_);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Kura Engine Error # 11010 Table or backup file '" + Table() + "' does not exist\n");
}

TEST_F(KuraCheckTest, InfoListsTheIndexes) {
  const tool_test::TKuraRun run = RunKura({"info", Table()}, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
  // The ByAge root page is not known to the test, so the expected text stops before it and the end
  // is checked separately with ends_with.
  const std::string expected =
      "  \"indexes\": [\n"
      "    {\n"
      "      \"slot\": 0,\n"
      "      \"name\": \"\",\n"
      "      \"fields\": [\n"
      "        \"RecordID\"\n"
      "      ],\n"
      "      \"descending\": [\n"
      "        false\n"
      "      ],\n"
      "      \"unique\": true,\n"
      "      \"nocase\": false,\n"
      "      \"compression\": \"none\",\n"
      "      \"key_size\": 5,\n"
      "      \"root_page\": " + std::to_string(primaryRoot_) + ",\n"
      "      \"entries\": 300\n"
      "    },\n"
      "    {\n"
      "      \"slot\": 1,\n"
      "      \"name\": \"ByAge\",\n"
      "      \"fields\": [\n"
      "        \"Age\"\n"
      "      ],\n"
      "      \"descending\": [\n"
      "        false\n"
      "      ],\n"
      "      \"unique\": false,\n"
      "      \"nocase\": false,\n"
      "      \"compression\": \"dupbyte\",\n"
      "      \"key_size\": 9,\n";
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("      \"entries\": 300\n    }\n  ]\n}\n")) << run.out;
}

}  // namespace
}  // namespace kura
