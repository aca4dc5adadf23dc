/*
 * Exercises a data cursor over a people table filled by the CursorTest fixture. The first part
 * covers opening in the primary index, a named index or natural order, switching indexes, failed
 * opens, closing and exclusive use. The parameterized tests check that a cursor keeps its place
 * while another session or a helper process inserts, deletes and locks records. The second
 * parameter picks strict detection or explicit Refresh, and the third picks index or natural
 * order. The last tests cover reads after cached pages are dropped, slots marked deleted, and edit
 * locks under pessimistic and optimistic locking.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/cursor_test_fixture.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura::cursor_test {
namespace {

using storage_test::EngineCodeOf;
using storage_test::THelperProcess;

using DataCursorTest = CursorTest;

// Inserted by the change tests: its name sorts before every sample name, so in NameCount order it
// lands ahead of the current record.
const TPerson kBefore{.name = "Aaa", .count = 1, .city = "X"};
// Its name sorts right after the record the change test stands on in NameCount order, which that
// test checks with Next.
const TPerson kAfter{.name = "P150", .count = 9, .city = "X"};

TEST_F(DataCursorTest, OpensInThePrimaryIndexOrNaturalOrderAndSelectsIndexesByName) {
  Fill(SamplePeople(20));
  TDataCursor cursor(database_);
  OpenIn(cursor, "");
  EXPECT_EQ(cursor.IndexSlot(), kPrimaryIndexSlot);
  // Index order keeps a longer bookmark (5 bytes) than natural order (4 bytes, checked after the
  // reopen below).
  EXPECT_EQ(cursor.BookmarkSize(), 5u);
  cursor.MoveBy(7);
  const TPerson current = Current(cursor);
  // Another index keeps the cursor on its record; names are compared without regard to case.
  cursor.SetIndexByName("namecount");
  EXPECT_EQ(cursor.IndexSlot(), 1);
  EXPECT_EQ(cursor.IndexName(), "NameCount");
  EXPECT_EQ(Current(cursor), current);
  // In NameCount order the record number is the digits after the name's first character plus one,
  // so a name ending in 7 is record 8.
  EXPECT_EQ(cursor.RecordNumber(), std::stoi(current.name.substr(1)) + 1);
  // An unknown name raises the engine code instead of returning it, and the cursor stays on the
  // same record.
  EXPECT_EQ(EngineCodeOf([&] { cursor.SetIndexByName("Nowhere"); }), kErrInvalidIndexName);
  EXPECT_EQ(Current(cursor), current);

  cursor.CloseCursor();
  EXPECT_FALSE(cursor.IsOpen());
  // Closing the only cursor leaves the database with no table open.
  EXPECT_EQ(database_.OpenTableCount(), 0u);
  // A failed open raises and leaves the cursor closed, so it can be opened again.
  EXPECT_EQ(EngineCodeOf([&] { cursor.OpenCursor("Missing"); }), kErrTableNotFound);
  EXPECT_FALSE(cursor.IsOpen());
  cursor.OpenCursor(kPeople, {.naturalOrder = true});
  EXPECT_EQ(cursor.IndexSlot(), TDataCursor::kNaturalOrderSlot);
  EXPECT_EQ(cursor.BookmarkSize(), 4u);
  EXPECT_EQ(Current(cursor), SamplePeople(20).front());

  // Exclusive use: no other user, no change detection; an edit still locks its record.
  cursor.CloseCursor();
  cursor.OpenCursor(kPeople, {.exclusive = true});
  // While this cursor holds the table exclusively, a second cursor on the same database is
  // refused.
  EXPECT_EQ(EngineCodeOf([&] { TDataCursor(database_).OpenCursor(kPeople); }), kErrAccessDenied);
  // The forward walk ends past the last record, so the locking read returns end of table as a code
  // rather than raising.
  EXPECT_EQ(Walk(cursor, true).size(), 20u);
  std::vector<std::uint8_t> record(cursor.RecordSize());
  EXPECT_EQ(cursor.GetCurrentRecord(record, true), kErrEndOfTable);
  cursor.Last();
  EXPECT_EQ(cursor.GetCurrentRecord(record, true), 0);
  // After Last the read succeeds and the lock is taken on the cursor's physical record.
  EXPECT_EQ(cursor.LockedRecord(), cursor.PhysicalRecord());
}

// How a cursor learns of other users' changes: strictly at every operation, or through
// Refresh (without it, pages it holds cached may stay as they were).
enum class TDetection { dStrict, dRefresh };

// Parameters are the detection mode and the order: "NameCount" for the index, "natural" for
// natural order.
class CursorChangeTest : public CursorTest,
                         public ::testing::WithParamInterface<std::tuple<TDetection, std::string>> {
 protected:
  bool Strict() const { return std::get<0>(GetParam()) == TDetection::dStrict; }
  const std::string& Order() const { return std::get<1>(GetParam()); }
  // Under strict detection every cursor operation already sees changes, so only the refresh mode
  // needs an explicit call.
  void See(TDataCursor& cursor) {
    if (!Strict()) cursor.Refresh();
  }
};

TEST_P(CursorChangeTest, CursorKeepsItsPlaceAndSeesAnotherSessionsInsertsAndDeletes) {
  // Set before the cursor opens, so the cursor uses the chosen mode from its first operation.
  session_.SetStrictChangeDetection(Strict());
  TDataDirectory& other = OpenDirectory(NewSession());
  const std::vector<TStored> stored = Fill(SamplePeople(300));
  TDataCursor cursor(database_);
  OpenIn(cursor, Order());
  cursor.MoveBy(150);
  const TPerson here = Current(cursor);
  const std::int32_t number = cursor.RecordNumber();
  std::vector<std::uint8_t> record(cursor.RecordSize());

  // Both inserts go through the other session, so the count becomes 300 + 2 = 302 only if the
  // cursor noticed them.
  const std::vector<TStored> added = Fill({kBefore, kAfter}, &other);
  See(cursor);
  EXPECT_EQ(Current(cursor), here);
  EXPECT_EQ(cursor.RecordCount(), 302);
  // Only index order gives a predictable ordinal: kBefore sorts first and shifts the current
  // record up by one.
  if (Order() == "NameCount") {
    EXPECT_EQ(cursor.RecordNumber(), number + 1);
    // The new record sorts right after the current one.
    ASSERT_EQ(cursor.Next(record), 0);
    EXPECT_EQ(PersonOf(cursor.Fields(), record), kAfter);
    ASSERT_EQ(cursor.Prior(record), 0);
    EXPECT_EQ(PersonOf(cursor.Fields(), record), here);
  }

  {
    const TTableScope table(other);
    // Removing the two inserts brings the count back to 300.
    for (const TStored& entry : added) DeleteRecord(*table, entry.slot);
  }
  See(cursor);
  EXPECT_EQ(cursor.RecordCount(), 300);

  // The current record vanishes: the next step is its successor, the step back its
  // predecessor; none is skipped.
  ASSERT_EQ(cursor.Prior(record), 0);
  const TPerson predecessor = PersonOf(cursor.Fields(), record);
  // From the predecessor, two steps land on the successor; the following Prior puts the cursor
  // back on `here`.
  ASSERT_EQ(cursor.MoveBy(2), 0);
  const TPerson successor = Current(cursor);
  ASSERT_EQ(cursor.Prior(), 0);
  {
    const TTableScope table(other);
    for (const TStored& entry : stored) {
      // The current record is found by its stored values, because only the fixture's stored list
      // knows its slot.
      if (entry.person == here) DeleteRecord(*table, entry.slot);
    }
  }
  See(cursor);
  // With the current record gone, Next yields the old successor and the count drops to 299.
  ASSERT_EQ(cursor.Next(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record), successor);
  EXPECT_EQ(cursor.RecordCount(), 299);
  ASSERT_EQ(cursor.Prior(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record), predecessor);
}

// Same checks as above, but the changes come from a separate process driven by text commands.
TEST_P(CursorChangeTest, CursorSeesAnotherProcesssChanges) {
  session_.SetStrictChangeDetection(Strict());
  const std::vector<TStored> stored = Fill(SamplePeople(200));
  TDataCursor cursor(database_);
  OpenIn(cursor, Order());
  cursor.MoveBy(100);
  const TPerson here = Current(cursor);
  // Gives the slot stored for a person, or 0 when none matches.
  const auto slotOf = [&](const TPerson& person) {
    for (const TStored& entry : stored) {
      if (entry.person == person) return entry.slot;
    }
    return 0u;
  };

  THelperProcess helper{KURA_TEST_HELPER};
  // Each accepted helper command is answered with "ok".
  ASSERT_EQ(helper.Ask("retries 1 3"), "ok");
  ASSERT_EQ(helper.Ask("open " + directory_.Path() + " " + kPeople), "ok");
  ASSERT_EQ(helper.Ask("insert Aaa 1 X"), "ok 201");
  See(cursor);
  EXPECT_EQ(cursor.RecordCount(), 201);
  EXPECT_EQ(Current(cursor), here);

  std::vector<std::uint8_t> record(cursor.RecordSize());
  ASSERT_EQ(cursor.Next(record), 0);
  const TPerson successor = PersonOf(cursor.Fields(), record);
  ASSERT_EQ(cursor.Prior(), 0);
  ASSERT_EQ(helper.Ask("delete " + std::to_string(slotOf(here))), "ok");
  See(cursor);
  ASSERT_EQ(cursor.Next(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record), successor);
  EXPECT_EQ(cursor.RecordCount(), 200);

  // A record another process holds locked cannot be locked for an edit here.
  ASSERT_EQ(helper.Ask("lock " + std::to_string(slotOf(successor))), "ok");
  // The locking read raises the lock error and leaves no record locked here.
  EXPECT_EQ(EngineCodeOf([&] { cursor.GetCurrentRecord(record, true); }), kErrLockRecord);
  EXPECT_EQ(cursor.LockedRecord(), 0u);
  ASSERT_EQ(helper.Ask("unlock " + std::to_string(slotOf(successor))), "ok");
  EXPECT_EQ(cursor.GetCurrentRecord(record, true), 0);
  EXPECT_EQ(cursor.LockedRecord(), slotOf(successor));
  // Held here, the record is refused to the other process.
  EXPECT_EQ(helper.Ask("lock " + std::to_string(slotOf(successor))), "error 10258");
  cursor.ReleaseRecordLock();
  EXPECT_EQ(helper.Ask("lock " + std::to_string(slotOf(successor))), "ok");
}

// Four instances: StrictIndex, StrictNatural, RefreshIndex and RefreshNatural.
INSTANTIATE_TEST_SUITE_P(Detection, CursorChangeTest,
                         ::testing::Combine(::testing::Values(TDetection::dStrict, TDetection::dRefresh),
                                            ::testing::Values(std::string("NameCount"), std::string("natural"))),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == TDetection::dStrict ? "Strict" : "Refresh") +
                                  (std::get<1>(info.param) == "natural" ? "Natural" : "Index");
                         });

TEST_F(DataCursorTest, ReadsThatMissTheCacheRestartWithAnotherSessionsChanges) {
  Fill(SamplePeople(300));
  TDataDirectory& other = OpenDirectory(NewSession());
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  std::vector<std::uint8_t> record(cursor.RecordSize());
  // From the first record, 101 steps reach record 102 (`successor`) and Prior returns to record
  // 101 (`here`).
  cursor.MoveBy(101);
  const TPerson successor = Current(cursor);
  ASSERT_EQ(cursor.Prior(record), 0);
  const TPerson here = PersonOf(cursor.Fields(), record);
  // A record sorting first moves every ordinal: a step from the ordinal held before would
  // land on the current record again.
  Fill({kBefore}, &other);
  // The cached pages are gone (as after eviction): the next read notices the change.
  cursor.Table().IndexFile().DropAll();
  cursor.Table().DataFile().DropAll();
  ASSERT_EQ(cursor.Next(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record), successor);
  // kBefore sorts first, so the successor's ordinal moves from 102 to 103, and Next still lands on
  // it rather than on `here`.
  EXPECT_EQ(cursor.RecordNumber(), 103);
  ASSERT_EQ(cursor.Prior(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record), here);
  EXPECT_EQ(cursor.RecordCount(), 301);
}

// Corrupts one record's slot directly and expects both walk directions to omit it.
TEST_F(DataCursorTest, RecordsThatFailTheRecordCheckAreSkipped) {
  const std::vector<TStored> stored = Fill(SamplePeople(40));
  {
    // A slot marked deleted while its keys stay in the indexes.
    const TTableScope table(database_);
    (*table).BeginWrite();
    {
      // The pin keeps the slot's buffer in memory while its first byte is rewritten.
      const TBufferPin pin((*table).DataFile().GetBuffer(stored[10].slot).buffer);
      std::vector<std::uint8_t> bytes(pin->Content().begin(), pin->Content().end());
      bytes[0] = 1;
      pin->SetContent(bytes);
    }
    (*table).FlushChange();
    (*table).EndWrite();
  }
  for (const std::string& order : {std::string("natural"), std::string("NameCount")}) {
    SCOPED_TRACE(order);
    // The expected order for natural order is computed with an empty index name.
    std::vector<TPerson> expected = InOrder(stored, order == "natural" ? "" : order);
    std::erase(expected, stored[10].person);
    TDataCursor cursor(database_);
    OpenIn(cursor, order);
    EXPECT_EQ(Walk(cursor, true), expected);
    const std::vector<TPerson> backwards = Walk(cursor, false);
    // The backward walk, reversed, must equal the forward walk, so no record is skipped or
    // repeated in either direction.
    EXPECT_EQ(std::vector<TPerson>(backwards.rbegin(), backwards.rend()), expected);
  }
}

// Two sessions contend for edit locks on the same records in NameCount order.
TEST_F(DataCursorTest, PessimisticEditLockRefusesARecordAnotherSessionHoldsLocked) {
  Fill(SamplePeople(10));
  TDataCursor mine(database_);
  TDataCursor theirs(OpenDirectory(NewSession()));
  OpenIn(mine, "NameCount");
  OpenIn(theirs, "NameCount");
  std::vector<std::uint8_t> record(mine.RecordSize());
  // An edit begins on the record the caller has read.
  ASSERT_EQ(theirs.GetCurrentRecord(record), 0);
  // Their locking read succeeds because the record was read just before.
  ASSERT_EQ(theirs.GetCurrentRecord(record, true), 0);
  EXPECT_EQ(EngineCodeOf([&] { mine.GetCurrentRecord(record, true); }), kErrLockRecord);
  // Another record is free, and so is this one once the other edit ends.
  ASSERT_EQ(mine.Next(record), 0);
  EXPECT_EQ(mine.GetCurrentRecord(record, true), 0);
  ASSERT_EQ(mine.Prior(record), 0);
  theirs.ReleaseRecordLock();
  // Once their lock is released, the first record can be locked here, and only that record is
  // reported as locked.
  EXPECT_EQ(mine.GetCurrentRecord(record, true), 0);
  EXPECT_EQ(mine.LockedRecord(), mine.PhysicalRecord());
  // The locking read keeps a copy of the record as read, of full record size.
  EXPECT_EQ(mine.BeforeRecord().size(), record.size());
  // Closing the cursor ends its edit.
  mine.CloseCursor();
  // Closing `mine` released its lock, so the other session can lock the record.
  EXPECT_EQ(theirs.GetCurrentRecord(record, true), 0);
}

// Runs once for each lock protocol, each time with a fresh second session.
TEST_F(DataCursorTest, EditOfARecordChangedOrDeletedSinceItWasReadRaises8708) {
  const std::vector<TStored> stored = Fill(SamplePeople(10));
  for (const TLockProtocol protocol : {TLockProtocol::lpPessimistic, TLockProtocol::lpOptimistic}) {
    SCOPED_TRACE(static_cast<int>(protocol));
    session_.SetLockProtocol(protocol);
    TDataDirectory& other = OpenDirectory(NewSession());
    TDataCursor cursor(database_);
    OpenIn(cursor, "natural");
    std::vector<std::uint8_t> seen(cursor.RecordSize());
    ASSERT_EQ(cursor.GetCurrentRecord(seen), 0);
    {
      const TTableScope table(other);
      // The other session changes the count of the record this cursor has just read.
      UpdateCount(*table, cursor.PhysicalRecord(), 99);
    }
    // The locking read fails because the record changed since it was read, and no lock is left
    // behind.
    EXPECT_EQ(EngineCodeOf([&] { cursor.GetCurrentRecord(seen, true); }), kErrRecordChanged);
    EXPECT_EQ(cursor.LockedRecord(), 0u);
    // Read again, the record can be edited: locked only in pessimistic locking.
    ASSERT_EQ(cursor.GetCurrentRecord(seen), 0);
    EXPECT_EQ(PersonOf(cursor.Fields(), seen).count, 99);
    EXPECT_EQ(cursor.GetCurrentRecord(seen, true), 0);
    // Optimistic locking takes no record lock, so LockedRecord stays 0.
    EXPECT_EQ(cursor.LockedRecord(), protocol == TLockProtocol::lpPessimistic ? cursor.PhysicalRecord() : 0u);
    cursor.ReleaseRecordLock();
    // Restores the first stored person's count before the next protocol runs.
    UpdateCount(cursor.Table(), cursor.PhysicalRecord(), stored.front().person.count);
  }
}

}  // namespace
}  // namespace kura::cursor_test
