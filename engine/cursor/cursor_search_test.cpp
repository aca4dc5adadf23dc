/*
 * Tests bookmarks, FindKey and Locate on small tables filled through the shared CursorTest
 * fixture. Bookmark tests collect bookmarks while moving, compare them and jump back from the last
 * record, including after the bookmarked record is deleted in a separate TTableScope. FindKey and
 * Locate tests are table-driven: each case opens a fresh cursor, puts it on a known record, runs
 * the search and checks both the returned flag and the record the cursor ends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cursor/cursor_test_fixture.h"

namespace kura::cursor_test {
namespace {

using CursorSearchTest = CursorTest;

TEST_F(CursorSearchTest, BookmarksLeadBackToTheirRecordsInEveryOrder) {
  const std::vector<TStored> stored = Fill(SamplePeople(120));
  for (const std::string& order : {std::string("natural"), std::string("NameCount"), std::string("Count")}) {
    SCOPED_TRACE(order);
    TDataCursor cursor(database_);
    OpenIn(cursor, order);
    std::vector<std::vector<std::uint8_t>> bookmarks;
    std::vector<TPerson> people;
    for (const std::int32_t step : {3, 40, 50}) {
      cursor.MoveBy(step);
      bookmarks.push_back(cursor.GetBookmark());
      people.push_back(Current(cursor));
    }
    EXPECT_EQ(bookmarks[0].size(), cursor.BookmarkSize());
    // The steps 3, 40 and 50 add up, so the three bookmarks are taken at increasing places and
    // must compare in that order.
    EXPECT_LT(cursor.CompareBookmarks(bookmarks[0], bookmarks[1]), 0);
    EXPECT_GT(cursor.CompareBookmarks(bookmarks[2], bookmarks[1]), 0);
    EXPECT_EQ(cursor.CompareBookmarks(bookmarks[1], bookmarks[1]), 0);
    // Starting from the last record makes each GotoBookmark a real jump back.
    cursor.Last();
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
      EXPECT_TRUE(cursor.GotoBookmark(bookmarks[i]));
      EXPECT_EQ(Current(cursor), people[i]);
    }
  }
}

TEST_F(CursorSearchTest, EqualValuesInANonUniqueIndexHaveDifferentBookmarks) {
  // Both records have Count 5, so their keys in the Count index differ only in the RecordID
  // suffix.
  Fill({{.name = "A", .count = 5, .city = "X"}, {.name = "B", .count = 5, .city = "X"}});
  TDataCursor cursor(database_);
  OpenIn(cursor, "Count");
  const std::vector<std::uint8_t> first = cursor.GetBookmark();
  cursor.Next();
  const std::vector<std::uint8_t> second = cursor.GetBookmark();
  // Count part (5 bytes) and the RecordID suffix.
  EXPECT_EQ(first.size(), 9u);
  // The suffix breaks the tie, so the two equal counts still compare unequal, in the order the
  // walk met them.
  EXPECT_LT(cursor.CompareBookmarks(first, second), 0);
  EXPECT_TRUE(cursor.GotoBookmark(first));
  EXPECT_EQ(Current(cursor).name, "A");
}

TEST_F(CursorSearchTest, BookmarkOfADeletedRecordFailsAndLeavesTheCursorOnItsNeighbour) {
  const std::vector<TStored> stored = Fill(SamplePeople(50));
  for (const std::string& order : {std::string("natural"), std::string("NameCount")}) {
    SCOPED_TRACE(order);
    const std::vector<TPerson> expected = InOrder(stored, order == "natural" ? "" : order);
    TDataCursor cursor(database_);
    OpenIn(cursor, order);
    cursor.MoveBy(20);
    const std::vector<std::uint8_t> bookmark = cursor.GetBookmark();
    const TPerson gone = Current(cursor);
    cursor.First();
    // The slot of the record under the bookmark is needed to delete it directly in the table.
    const auto goneEntry = std::find_if(stored.begin(), stored.end(), [&](const TStored& entry) { return entry.person == gone; });
    ASSERT_NE(goneEntry, stored.end());
    {
      const TTableScope table(database_);
      DeleteRecord(*table, goneEntry->slot);
    }
    // Find cannot match the deleted record exactly, so Settle moves to a neighbour and
    // GotoBookmark reports false.
    EXPECT_FALSE(cursor.GotoBookmark(bookmark));
    // Natural order prefers the record before, an index the key after.
    EXPECT_EQ(Current(cursor), order == "natural" ? expected[19] : expected[21]);
    // The table was found again: a new record's bookmark still works.
    EXPECT_TRUE(cursor.GotoBookmark(cursor.GetBookmark()));
  }
}

TEST_F(CursorSearchTest, FindKeyExactNearestAndPartialOnUniqueAndNonUniqueIndexes) {
  Fill({{.name = "Bob", .count = 2, .city = "osaka"},
        {.name = "Ann", .count = 1, .city = "Tokyo"},
        {.name = "Bob", .count = 1, .city = "OSAKA"},
        {.name = "Cid", .count = 3, .city = "kyoto"},
        {.name = "Dan", .count = 4, .city = "Osaka"}});
  // fieldCount 0 means the whole key counts; a nonzero count makes FindKey pad the key after that
  // many fields.
  struct TCase {
    std::string index;
    std::vector<TFieldValue> values;
    bool nearest;
    bool found;
    std::string landsOn;  // name of the current record afterwards ("" stays on the first)
    std::size_t fieldCount = 0;
  };
  // Worked examples: Bob with 9 has no equal key, so without nearest the cursor stays on Ann1 and
  // with nearest it lands on the next key, Cid3. The City index ignores case: Paris sorts between
  // the osaka keys and tokyo, so nearest lands on Ann1.
  const std::vector<TCase> cases = {
      // Unique index, whole key and the leading field only.
      {"NameCount", {std::string("Bob"), std::int64_t{2}}, false, true, "Bob2"},
      {"NameCount", {std::string("Bob")}, false, true, "Bob1", 1},
      {"NameCount", {std::string("Bob"), std::int64_t{9}}, false, false, "Ann1"},
      {"NameCount", {std::string("Bob"), std::int64_t{9}}, true, false, "Cid3"},
      {"NameCount", {std::string("Bz")}, true, false, "Cid3", 1},
      // Non-unique, case-insensitive index: the first of the equal keys.
      {"City", {std::string("OSAKA")}, false, true, "Bob2", 1},
      {"City", {std::string("osaka"), std::string("Dan")}, false, true, "Dan4", 2},
      {"City", {std::string("Paris")}, true, false, "Ann1", 1},
      {"Count", {std::int64_t{1}}, false, true, "Ann1", 1},
      // Every field given: the RecordID suffix does not count.
      {"Count", {std::int64_t{3}}, false, true, "Cid3"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.index + " " + test.landsOn);
    TDataCursor cursor(database_);
    OpenIn(cursor, test.index);
    cursor.First();
    const std::string before = Current(cursor).name + std::to_string(Current(cursor).count);
    // The flag FindKey returns must match the found column exactly, including for nearest searches
    // that land on a different key.
    EXPECT_EQ(cursor.FindKey(cursor.SearchKey(test.values), test.nearest, false, test.fieldCount), test.found);
    const TPerson now = Current(cursor);
    // An empty landsOn means the cursor must still be on the record it started on.
    EXPECT_EQ(now.name + std::to_string(now.count), test.landsOn.empty() ? before : test.landsOn);
  }
}

TEST_F(CursorSearchTest, FindKeyNearestPastTheLastKeySetsEofOnTheLastRecord) {
  Fill({{.name = "Ann", .count = 1, .city = "A"}, {.name = "Bob", .count = 2, .city = "B"}});
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  // Zed sorts after every name, so the seek has no position; FindKey moves to the last record and
  // marks EOF.
  EXPECT_FALSE(cursor.FindKey(cursor.SearchKey(std::vector<TFieldValue>{std::string("Zed")}), true, false, 1));
  EXPECT_TRUE(cursor.Eof());
  std::vector<std::uint8_t> record(cursor.RecordSize());
  // Prior from EOF then reads that last record, Bob.
  ASSERT_EQ(cursor.Prior(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record).name, "Bob");
}

TEST_F(CursorSearchTest, FindKeyWithKeepCrackStaysOnTheCrackItCameFrom) {
  Fill({{.name = "A", .count = 1, .city = "X"}, {.name = "B", .count = 1, .city = "X"},
        {.name = "C", .count = 1, .city = "X"}, {.name = "D", .count = 1, .city = "X"}});
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  const auto keyOf = [&](const char* name) { return cursor.SearchKey(std::vector<TFieldValue>{std::string(name)}); };
  // From BOF the cursor steps back one record after the search...
  EXPECT_EQ(cursor.Prior(), 8705);
  // wasBof is read before the seek; after landing on C, Advance(-1) steps back to B, while the
  // flag still reports C as found.
  EXPECT_TRUE(cursor.FindKey(keyOf("C"), false, true, 1));
  EXPECT_EQ(Current(cursor).name, "B");
  // ...from EOF forward one...
  cursor.Last();
  EXPECT_EQ(cursor.Next(), 8706);
  // Here wasEof holds, so after landing on B, Advance(1) moves on to C.
  EXPECT_TRUE(cursor.FindKey(keyOf("B"), false, true, 1));
  EXPECT_EQ(Current(cursor).name, "C");
  // ...and found at the edge it stays on its crack.
  cursor.First();
  cursor.Prior();
  // Stepping back from A passes the first record, so the cursor ends at BOF although FindKey
  // reports found.
  EXPECT_TRUE(cursor.FindKey(keyOf("A"), false, true, 1));
  EXPECT_TRUE(cursor.Bof());
  // Without keep-crack the cursor lands on the key.
  EXPECT_TRUE(cursor.FindKey(keyOf("A"), false, false, 1));
  EXPECT_EQ(Current(cursor).name, "A");
}

TEST_F(CursorSearchTest, LocateFindsTheFirstMatchThroughAnIndexOrByScanning) {
  Fill({{.name = "Bob", .count = 2, .city = "osaka"},
        {.name = "Ann", .count = 7, .city = "Tokyo"},
        {.name = "Bea", .count = 7, .city = "Osaka"},
        {.name = "Cid", .count = 3, .city = "kyoto"}});
  struct TCase {
    std::vector<std::uint16_t> fields;
    std::vector<TFieldValue> values;
    bool caseInsensitive;
    bool partial;
    std::string found;  // "" not found: the cursor stays on the second record
  };
  // Ann and Bea share Count 7, so Count 7 alone expects Ann and Count 8 matches nothing.
  // Case-sensitive "cid" finds no Cid through NameCount, while the case-insensitive "cid" finds
  // it. Partial cases keep their text field last, as IndexForLocate requires.
  const std::vector<TCase> cases = {
      // Through "NameCount" (leading Name, case-sensitive).
      {{kNameField}, {std::string("Cid")}, false, false, "Cid"},
      {{kNameField, kCountField}, {std::string("Bea"), std::int64_t{7}}, false, false, "Bea"},
      {{kNameField}, {std::string("Be")}, false, true, "Bea"},
      {{kNameField}, {std::string("cid")}, false, false, ""},
      // Through "City" (case-insensitive).
      {{kCityField}, {std::string("OSAKA")}, true, false, "Bea"},
      {{kCityField}, {std::string("KYO")}, true, true, "Cid"},
      // By scanning the primary order: no index fits.
      {{kNameField}, {std::string("cid")}, true, false, "Cid"},
      {{kCityField}, {std::string("Osaka")}, false, false, "Bea"},
      {{kCountField, kCityField}, {std::int64_t{7}, std::string("osaka")}, true, false, "Bea"},
      {{kCountField}, {std::int64_t{7}}, false, false, "Ann"},
      {{kCountField}, {std::int64_t{8}}, false, false, ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.found + " " + std::to_string(test.fields.size()));
    TDataCursor cursor(database_);
    // After OpenIn in the empty order, one Next puts the cursor on Ann, the record a failed Locate
    // must leave current.
    OpenIn(cursor, "");
    cursor.Next();
    // Locate must return true exactly for the cases that name a record.
    EXPECT_EQ(cursor.Locate(test.fields, test.values, test.caseInsensitive, test.partial), !test.found.empty());
    EXPECT_EQ(Current(cursor).name, test.found.empty() ? "Ann" : test.found);
  }
}

}  // namespace
}  // namespace kura::cursor_test
