/*
 * Tests OptimizeTable on an Items table left with gaps. The fixture inserts 40 records and deletes
 * every other one. The tests then rebuild the table in City order and check four things: the
 * contents, RecordIDs and counters survive; the files shrink; backup files appear only when asked
 * for; and an open table is refused without leaving temporary files.
 */
#include "engine/cursor/table_optimize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cursor/record_changes_test_support.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura::change_test {
namespace {

class TableOptimizeTest : public table_test::TablesTest {
 protected:
  void SetUp() override {
    database_.CloseTable(database_.CreateTable(kItems, ItemsDefinition()));
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    for (int i = 0; i < 40; ++i) {
      // Because 7 and 40 share no factor, (i * 7) % 40 runs through 0 to 39 once, so the names
      // Item100 to Item139 are all distinct; for i = 3 it is 21, giving Item121.
      InsertItem(cursor, {.name = "Item" + std::to_string(100 + (i * 7) % 40),
                          .count = i,
                          .city = i % 2 == 0 ? "Bonn" : "Basel",
                          .notes = i % 3 == 0 ? std::string(600 + i, 'n') : std::string()});
    }
    // Every other record goes, leaving free slots and free BLOB blocks behind.
    for (int i = 0; i < 40; i += 2) {
      ASSERT_TRUE(GoToName(cursor, "Item" + std::to_string(100 + (i * 7) % 40)));
      cursor.DeleteRecord();
    }
  }

  // Each record with its RecordID, in the order of the primary index.
  std::vector<std::pair<TItem, std::int32_t>> Contents() {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    std::vector<std::pair<TItem, std::int32_t>> contents;
    std::vector<std::uint8_t> record(cursor.RecordSize());
    cursor.First();
    for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
      contents.emplace_back(ItemOf(cursor, record), RecordIDOf(record));
    }
    return contents;
  }

  std::string File(const std::string& extension) const { return std::string(kItems) + extension; }
};

TEST_F(TableOptimizeTest, RebuildingShrinksTheFilesAndKeepsEveryRecord) {
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "backup" : "no backup");
    const auto before = Contents();
    const std::uintmax_t dataSize = SizeOnDisk(File(engine_.TableDataExtension()));
    const std::uintmax_t blobSize = SizeOnDisk(File(engine_.TableBlobExtension()));
    // 40 inserted minus 20 deleted leaves 20 records to copy.
    EXPECT_EQ(OptimizeTable(database_, kItems, "City", backup), 20u);

    EXPECT_EQ(Contents(), before);
    // Only the first round, without backup, starts from the gapped table; the second rebuilds an
    // already compacted one, so its sizes need not drop.
    if (!backup) {
      EXPECT_LT(SizeOnDisk(File(engine_.TableDataExtension())), dataSize);
      EXPECT_LT(SizeOnDisk(File(engine_.TableBlobExtension())), blobSize);
    }
    EXPECT_EQ(OnDisk(File(engine_.TableDataBackupExtension())), backup);
    EXPECT_EQ(OnDisk(File(engine_.TableBlobBackupExtension())), backup);
    EXPECT_FALSE(OnDisk(std::string(kItems) + "_optimizing" + engine_.TableDataExtension()));

    // The counters go on where they were: a new record gets the next RecordID and AutoInc value.
    TDataCursor cursor(database_);
    cursor.OpenCursor(kItems);
    EXPECT_TRUE(IndexProblems(cursor.Table()).empty());
    const std::vector<std::uint8_t> added = InsertItem(cursor, {.name = backup ? "Zulu" : "Yankee"});
    // 40 RecordIDs and AutoInc values were handed out in SetUp; the first round's Yankee takes 41
    // and is deleted again, so after the second rebuild Zulu gets 42.
    EXPECT_EQ(RecordIDOf(added), backup ? 42 : 41);
    EXPECT_EQ(ItemOf(cursor, added).serial, backup ? 42 : 41);
    ASSERT_TRUE(GoToName(cursor, backup ? "Zulu" : "Yankee"));
    cursor.DeleteRecord();
  }
}

TEST_F(TableOptimizeTest, ATableInUseIsNotRebuilt) {
  TDataCursor cursor(database_);
  cursor.OpenCursor(kItems);
  // The open cursor makes the rebuild fail before the switch, so all 20 records remain and no
  // _optimizing file is left behind.
  EXPECT_THROW(OptimizeTable(database_, kItems, "", false), EKuraEngineError);
  cursor.CloseCursor();
  EXPECT_EQ(Contents().size(), 20u);
  EXPECT_FALSE(OnDisk(std::string(kItems) + "_optimizing" + engine_.TableDataExtension()));
}

}  // namespace
}  // namespace kura::change_test
