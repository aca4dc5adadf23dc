/*
 * Tests cursor navigation over tables filled through the shared CursorTest fixture, running most
 * checks once for each order name in kOrders. Expected sequences come from InOrder on the stored
 * people, with "natural" passed to InOrder as the empty name. Walk, Current and PersonOf read the
 * cursor back for comparison. Deletions go through a TTableScope that closes before the next
 * cursor opens. The read-ahead tests compare the data file's buffer statistics and the cursor's
 * read-ahead counters before and after a scan.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/cursor_test_fixture.h"

namespace kura::cursor_test {
namespace {

using CursorNavigationTest = CursorTest;

// Order names for OpenIn: "natural" for slot order, the empty name and three named indexes; each
// loop repeats its checks per order under SCOPED_TRACE.
const std::vector<std::string> kOrders = {"natural", "", "NameCount", "Count", "City"};

TEST_F(CursorNavigationTest, EmptyTableLeavesTheCursorEmptyInEveryOrder) {
  for (const std::string& order : kOrders) {
    SCOPED_TRACE(order);
    TDataCursor cursor(database_);
    OpenIn(cursor, order);
    std::vector<std::uint8_t> record(cursor.RecordSize());
    EXPECT_TRUE(cursor.Bof() && cursor.Eof());
    // RecordNumber returns 0 whenever StateCode is nonzero, so every order agrees here, the
    // natural one included.
    EXPECT_EQ(cursor.RecordNumber(), 0);
    EXPECT_EQ(cursor.RecordCount(), 0);
    EXPECT_EQ(cursor.GetCurrentRecord(record), kErrNoCurrentRecord);
    EXPECT_EQ(cursor.Next(record), kErrEndOfTable);
    EXPECT_EQ(cursor.Prior(record), kErrBeginningOfTable);
    // From BOF, Advance first calls MoveToEdge; on an empty table that leaves both BOF and EOF
    // set, so the forward end code comes back even for a count of 5.
    EXPECT_EQ(cursor.MoveBy(5), kErrEndOfTable);
    EXPECT_FALSE(cursor.GotoRecordNumber(1));
    // GetBookmark returns an empty vector when the position is invalid instead of BookmarkSize
    // bytes.
    EXPECT_TRUE(cursor.GetBookmark().empty());
  }
}

TEST_F(CursorNavigationTest, WalksEveryOrderBothWaysWithTheEndCodes) {
  const std::vector<TStored> stored = Fill(SamplePeople(300));
  for (const std::string& order : kOrders) {
    SCOPED_TRACE(order);
    TDataCursor cursor(database_);
    OpenIn(cursor, order);
    const std::vector<TPerson> expected = InOrder(stored, order == "natural" ? "" : order);
    EXPECT_EQ(cursor.RecordCount(), 300);
    // Walk steps forward to EOF; all 300 records must come back in exactly the order InOrder
    // gives.
    EXPECT_EQ(Walk(cursor, true), expected);
    // Past the last record: EOF, and Prior comes back to the last one.
    std::vector<std::uint8_t> record(cursor.RecordSize());
    EXPECT_TRUE(cursor.Eof());
    EXPECT_EQ(cursor.Next(record), kErrEndOfTable);
    // GetCurrentRecord checks StateCode before reading, so at EOF it returns the end code.
    EXPECT_EQ(cursor.GetCurrentRecord(record), kErrEndOfTable);
    // Advance(-1) from EOF treats EOF as the starting end: MoveToEdge(false) is the one step, so
    // it lands on the last record.
    ASSERT_EQ(cursor.Prior(record), 0);
    EXPECT_EQ(PersonOf(cursor.Fields(), record), expected.back());

    const std::vector<TPerson> backwards = Walk(cursor, false);
    // Walking back from the last record must give the same sequence reversed and finish at BOF.
    EXPECT_EQ(std::vector<TPerson>(backwards.rbegin(), backwards.rend()), expected);
    EXPECT_TRUE(cursor.Bof());
    EXPECT_EQ(cursor.Prior(record), kErrBeginningOfTable);
    ASSERT_EQ(cursor.Next(record), 0);
    EXPECT_EQ(PersonOf(cursor.Fields(), record), expected.front());
  }
}

TEST_F(CursorNavigationTest, MoveByCrossesManyRecordsAndStopsAtTheEnds) {
  const std::vector<TStored> stored = Fill(SamplePeople(300));
  for (const std::string& order : {std::string("natural"), std::string("NameCount"), std::string("City")}) {
    SCOPED_TRACE(order);
    TDataCursor cursor(database_);
    OpenIn(cursor, order);
    const std::vector<TPerson> expected = InOrder(stored, order == "natural" ? "" : order);
    cursor.First();
    // From index 0, MoveBy(137) lands on expected[137]; MoveBy(-100) then gives 137 - 100 = 37.
    EXPECT_EQ(cursor.MoveBy(137), 0);
    EXPECT_EQ(Current(cursor), expected[137]);
    EXPECT_EQ(cursor.MoveBy(-100), 0);
    EXPECT_EQ(Current(cursor), expected[37]);
    // Only 262 records lie past index 37, so Order().Move returns none, MarkEnd sets EOF and the
    // end code returns.
    EXPECT_EQ(cursor.MoveBy(1000), kErrEndOfTable);
    EXPECT_TRUE(cursor.Eof());
    // From EOF the first of the 5 backward steps reaches index 299 and the other 4 give 295.
    EXPECT_EQ(cursor.MoveBy(-5), 0);
    EXPECT_EQ(Current(cursor), expected[295]);
    EXPECT_EQ(cursor.MoveBy(-1000), kErrBeginningOfTable);
    EXPECT_TRUE(cursor.Bof());
    // From BOF the first step is the first record.
    EXPECT_EQ(cursor.MoveBy(1), 0);
    EXPECT_EQ(Current(cursor), expected[0]);
  }
}

TEST_F(CursorNavigationTest, RecordNumbersAreOrdinalsInTheIndexAndGotoRecordNumberFindsThem) {
  const std::vector<TStored> stored = Fill(SamplePeople(300));
  TDataCursor cursor(database_);
  OpenIn(cursor, "Count");
  const std::vector<TPerson> expected = InOrder(stored, "Count");
  cursor.First();
  for (std::int32_t ordinal = 1; ordinal <= 300; ++ordinal) {
    // RecordNumber asks the index order for the ordinal of the current position, counting from 1.
    ASSERT_EQ(cursor.RecordNumber(), ordinal);
    cursor.Next();
  }
  for (const std::int32_t ordinal : {1, 2, 113, 114, 250, 300}) {
    SCOPED_TRACE(ordinal);
    EXPECT_TRUE(cursor.GotoRecordNumber(ordinal));
    EXPECT_EQ(cursor.RecordNumber(), ordinal);
    EXPECT_EQ(Current(cursor), expected[ordinal - 1]);
  }
  // 301 is past Count(): AtOrdinal returns none, Land fails and MarkEnd(true) sets EOF, after
  // which RecordNumber reports 0.
  EXPECT_FALSE(cursor.GotoRecordNumber(301));
  EXPECT_TRUE(cursor.Eof());
  EXPECT_EQ(cursor.RecordNumber(), 0);
  // Numbers below 1 never reach the order: GotoRecordNumber marks the beginning end and returns
  // false.
  EXPECT_FALSE(cursor.GotoRecordNumber(0));
  EXPECT_TRUE(cursor.Bof());

  // In natural order record numbers are 0 and GotoRecordNumber counts visible records.
  {
    // The scope closes before the natural-order cursor opens, so the two deletions are there when
    // it reads.
    const TTableScope table(database_);
    DeleteRecord(*table, stored[0].slot);
    DeleteRecord(*table, stored[5].slot);
  }
  TDataCursor natural(database_);
  OpenIn(natural, "natural");
  EXPECT_EQ(natural.RecordCount(), 298);
  // With stored[0] and stored[5] deleted, the visible records begin stored[1..4], stored[6], so
  // number 5 is stored[6].
  EXPECT_TRUE(natural.GotoRecordNumber(5));
  EXPECT_EQ(natural.RecordNumber(), 0);
  EXPECT_EQ(Current(natural), stored[5 + 1].person);
  // 298 records remain, so 299 is past the count and the cursor ends at EOF.
  EXPECT_FALSE(natural.GotoRecordNumber(299));
  EXPECT_TRUE(natural.Eof());
}

TEST_F(CursorNavigationTest, ScansReadRecordsAheadInBatches) {
  Fill(SamplePeople(300));
  for (const std::string& order : {std::string("natural"), std::string("")}) {
    SCOPED_TRACE(order);
    // The table opens afresh with the cursor: nothing is cached.
    TDataCursor cursor(database_);
    OpenIn(cursor, order);
    const TBufferStatistics before = cursor.Table().DataFile().Statistics();
    EXPECT_EQ(Walk(cursor, true).size(), 300u);
    const std::uint32_t reads = cursor.Table().DataFile().Statistics().reads - before.reads;
    EXPECT_GT(cursor.ReadAheadStatistics().batches, 0u);
    EXPECT_GT(cursor.ReadAheadStatistics().records, 0u);
    // Fewer than 100 data-file reads for 300 records means most records came with others rather
    // than one read each.
    EXPECT_LT(reads, 100u);
  }
}

TEST_F(CursorNavigationTest, ScansInIndexOrderReadTheRecordsOfEachLeafTogether) {
  const std::vector<TStored> stored = Fill(SamplePeople(300));
  // Each direction opens its own cursor; for backward the expected list is reversed before
  // comparing.
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    TDataCursor cursor(database_);
    OpenIn(cursor, "NameCount");
    const TReadAheadStatistics before = cursor.ReadAheadStatistics();
    std::vector<TPerson> expected = InOrder(stored, "NameCount");
    if (!forward) std::ranges::reverse(expected);
    EXPECT_EQ(Walk(cursor, forward), expected);
    // Opening read the first 141 slots (half the cache). Neighbouring names lie 73 slots
    // apart, so no window of consecutive slots helps with the other 159: they come in
    // batches of the leaf entries that follow.
    EXPECT_GE(cursor.ReadAheadStatistics().records - before.records, 140u);
    EXPECT_LT(cursor.ReadAheadStatistics().batches - before.batches, 30u);
  }

  // A seek, and a single step after it, read only the records they land on.
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  const std::uint32_t before = cursor.ReadAheadStatistics().records;
  // fieldCount 1 limits the search to the name; P150 must be found exactly before the single Next.
  ASSERT_TRUE(cursor.FindKey(cursor.SearchKey(std::vector<TFieldValue>{std::string("P150")}), false, false, 1));
  std::vector<std::uint8_t> record(cursor.RecordSize());
  ASSERT_EQ(cursor.Next(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record).name, "P151");
  // The read-ahead record counter is unchanged from before the seek.
  EXPECT_EQ(cursor.ReadAheadStatistics().records, before);
}

}  // namespace
}  // namespace kura::cursor_test
