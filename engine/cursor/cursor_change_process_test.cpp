// Record changes between processes: the tests change the "People" table through their
// own cursors and through cursors of helper processes (cursor_change_helper).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/cursor_test_fixture.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/formats/record_layout.h"
#include "tools/kura/kura_run_test_support.h"

namespace kura::cursor_test {
namespace {

using storage_test::EngineCodeOf;
using storage_test::THelperProcess;

// Each helper opens its own session and cursor on the People table in the fixture's directory, so
// the test and the helpers reach the same files through separate engines.
class RecordChangeProcessTest : public CursorTest {
 protected:
  // A helper process with a cursor on People, its locks retried as the test's are.
  std::unique_ptr<THelperProcess> StartHelper(const std::string& retries = "retries 1 3") {
    // EXPECT rather than ASSERT because the function returns a value; a failed answer is recorded
    // and the test goes on with the helper it got.
    auto helper = std::make_unique<THelperProcess>(KURA_TEST_HELPER);
    EXPECT_EQ(helper->Ask(retries), "ok");
    EXPECT_EQ(helper->Ask("open " + directory_.Path()), "ok");
    return helper;
  }

  // InitNewRecord zero-fills the buffer and applies the defaults before the three fields are set.
  static void Insert(TDataCursor& cursor, const TPerson& person) {
    std::vector<std::uint8_t> record(cursor.RecordSize());
    cursor.InitNewRecord(record);
    cursor.Fields().SetField(kNameField, record, person.name);
    cursor.Fields().SetField(kCountField, record, std::int64_t{person.count});
    cursor.Fields().SetField(kCityField, record, person.city);
    cursor.InsertRecord(record);
  }

  // Looks the person up by the NameCount key, name then count, and returns whether the key was
  // found.
  static bool GoTo(TDataCursor& cursor, const std::string& name, std::int64_t count) {
    const TFieldValue values[] = {name, count};
    return cursor.FindKey(cursor.SearchKey(values), false);
  }

  // The cursor's person after it read the table again.
  static TPerson Fresh(TDataCursor& cursor) {
    // Without the refresh, changes that another process committed need not show in this cursor.
    cursor.Refresh();
    return Current(cursor);
  }
};

TEST_F(RecordChangeProcessTest, TwoProcessesInsertingAtOnceLoseNothingAndKeepTheIndexesSound) {
  // Each helper inserts 20000 people, so the table must end with 40000.
  constexpr int kEach = 20000;
  // Writers wait their turn for the table's write lock (3 ms apart, long enough).
  const std::unique_ptr<THelperProcess> first = StartHelper("retries 3 30000");
  const std::unique_ptr<THelperProcess> second = StartHelper("retries 3 30000");
  std::string firstAnswer;
  std::string secondAnswer;
  // Both Ask calls run on their own threads, so each blocks on its own helper while the two
  // processes insert at the same time.
  std::thread firstRun([&] { firstAnswer = first->Ask("insert-many A " + std::to_string(kEach)); });
  std::thread secondRun([&] { secondAnswer = second->Ask("insert-many B " + std::to_string(kEach)); });
  firstRun.join();
  secondRun.join();
  ASSERT_EQ(firstAnswer, "ok");
  ASSERT_EQ(secondAnswer, "ok");

  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  // The cursor's count and the count in the data file header must both be 40000.
  EXPECT_EQ(cursor.RecordCount(), 2 * kEach);
  EXPECT_EQ(cursor.Table().Header().recordCount, static_cast<std::uint32_t>(2 * kEach));
  // The names are zero-padded to five digits, so the index order is A00000 to A19999, then B00000
  // to B19999.
  std::vector<std::string> expected;
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kEach; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%05d", prefix, i);
      expected.emplace_back(name);
    }
  }
  std::vector<std::string> names;
  std::set<std::int32_t> recordIDs;
  std::vector<std::uint8_t> record(cursor.RecordSize());
  cursor.First();
  // A non-zero code ends the walk at the end of the index.
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    names.push_back(PersonOf(cursor.Fields(), record).name);
    recordIDs.insert(RecordIDOf(record));
  }
  EXPECT_TRUE(names == expected);
  // 40000 distinct record IDs mean no two inserts from the two processes got the same ID.
  EXPECT_EQ(recordIDs.size(), static_cast<std::size_t>(2 * kEach));
  cursor.CloseCursor();

  const storage_test::TTempDirectory scratch;
  // The kura tool's check runs on the data file from a scratch directory and must answer exactly
  // "ok".
  const tool_test::TKuraRun check = tool_test::RunKura({"check", directory_.File(kPeople)}, scratch.Path());
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "ok\n");
}

TEST_F(RecordChangeProcessTest, PessimisticLockingRefusesTheSecondEdit) {
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  Insert(cursor, {.name = "Ann", .count = 1, .city = "X"});
  const std::unique_ptr<THelperProcess> helper = StartHelper();
  std::vector<std::uint8_t> record(cursor.RecordSize());
  ASSERT_EQ(cursor.GetCurrentRecord(record), 0);
  // Reading with true begins the edit, and under the session's pessimistic protocol it takes the
  // record's lock.
  ASSERT_EQ(cursor.GetCurrentRecord(record, true), 0);
  // The helper's edit of the same record is refused with an engine error while this cursor holds
  // the lock.
  EXPECT_EQ(helper->Ask("edit Ann 1"), "error 10258");
  cursor.Fields().SetField(kCountField, record, std::int64_t{2});
  cursor.UpdateRecord(record);
  // The update ended the edit and its lock: the other process edits the record as written.
  EXPECT_EQ(helper->Ask("edit Ann 2"), "ok");
  EXPECT_EQ(helper->Ask("post 3"), "ok");
  // Fresh refreshes first, so the count the helper posted is what this cursor reads.
  EXPECT_EQ(Fresh(cursor).count, 3);
}

TEST_F(RecordChangeProcessTest, OptimisticLockingLetsBothEditAndRefusesTheLaterPost) {
  // Both this session and the helper switch to optimistic, so neither edit takes a lock that
  // blocks the other.
  session_.SetLockProtocol(TLockProtocol::lpOptimistic);
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  Insert(cursor, {.name = "Ann", .count = 1, .city = "X"});
  const std::unique_ptr<THelperProcess> helper = StartHelper();
  ASSERT_EQ(helper->Ask("protocol optimistic"), "ok");
  std::vector<std::uint8_t> record(cursor.RecordSize());
  ASSERT_EQ(cursor.GetCurrentRecord(record), 0);
  ASSERT_EQ(cursor.GetCurrentRecord(record, true), 0);
  // The helper's edit succeeds while this cursor's edit is open, and its post writes 5.
  EXPECT_EQ(helper->Ask("edit Ann 1"), "ok");
  EXPECT_EQ(helper->Ask("post 5"), "ok");
  cursor.Fields().SetField(kCountField, record, std::int64_t{7});
  // This cursor's buffer still holds the image read with count 1. Its hash no longer matches the
  // stored record, so the update is refused.
  EXPECT_EQ(EngineCodeOf([&] { cursor.UpdateRecord(record); }), kErrRecordChanged);
  EXPECT_EQ(Fresh(cursor).count, 5);
  // The other way round: this process posts first, the helper's later post is refused.
  ASSERT_EQ(cursor.GetCurrentRecord(record), 0);
  ASSERT_EQ(cursor.GetCurrentRecord(record, true), 0);
  EXPECT_EQ(helper->Ask("edit Ann 5"), "ok");
  cursor.Fields().SetField(kCountField, record, std::int64_t{6});
  cursor.UpdateRecord(record);
  // The helper's edit read count 5, but this process has since stored 6, so the helper's post is
  // refused.
  EXPECT_EQ(helper->Ask("post 8"), "error 8708");
  EXPECT_EQ(Fresh(cursor).count, 6);
}

TEST_F(RecordChangeProcessTest, ACursorKeepsItsPlaceWhileAnotherProcessInsertsAndDeletes) {
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  // The gaps between the names let the helper insert E after D and A before it.
  for (const char* name : {"B", "D", "F", "H"}) Insert(cursor, {.name = name, .count = 0, .city = "X"});
  ASSERT_TRUE(GoTo(cursor, "D", 0));
  const std::unique_ptr<THelperProcess> helper = StartHelper();
  EXPECT_EQ(helper->Ask("insert E 0 X"), "ok");
  EXPECT_EQ(helper->Ask("insert A 0 X"), "ok");
  EXPECT_EQ(helper->Ask("delete F 0"), "ok");
  // The cursor is still on D; the count is 4 + 2 - 1 = 5.
  EXPECT_EQ(Fresh(cursor).name, "D");
  EXPECT_EQ(cursor.RecordCount(), 5);
  // Next yields E, which the helper inserted, then H, because F is gone.
  EXPECT_EQ(cursor.Next(), 0);
  EXPECT_EQ(Current(cursor).name, "E");
  EXPECT_EQ(cursor.Next(), 0);
  EXPECT_EQ(Current(cursor).name, "H");
  // The current record deleted by the other process: the cursor moves to its neighbour.
  EXPECT_EQ(helper->Ask("delete H 0"), "ok");
  EXPECT_EQ(helper->Ask("insert I 0 X"), "ok");
  cursor.Refresh();
  // After H disappears, the cursor moves by its neighbours: Prior yields E and Next yields I.
  EXPECT_EQ(cursor.Prior(), 0);
  EXPECT_EQ(Current(cursor).name, "E");
  EXPECT_EQ(cursor.Next(), 0);
  EXPECT_EQ(Current(cursor).name, "I");
  EXPECT_EQ(cursor.RecordCount(), 5);
}

}  // namespace
}  // namespace kura::cursor_test
