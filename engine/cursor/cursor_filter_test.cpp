/*
 * Tests cursor filtering. Each indexed condition must select the same records as an equivalent
 * condition that no index can answer. AND chains are reordered by index level and by estimates,
 * ranges work on compound, descending and open keys, and few visible records switch the cursor to
 * a sorted key list. Other tests cover natural order, the 64-filter limit, handle and parse
 * errors, late and callback filters, a failed activation, the cursor's own inserts and updates,
 * and a change made by a helper process. The fixture builds People with two extra descending
 * indexes; its helpers walk the cursor both ways and turn engine exceptions into codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"
#include "engine/cursor/cursor_test_fixture.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura::cursor_test {
namespace {

using storage_test::THelperProcess;

// "People" with descending indexes on Count ("CountDown") and, case-sensitive, on City
// ("CityDown"), 300 sample people and five more whose Count is null.
class CursorFilterTest : public CursorTest {
 protected:
  void SetUp() override {
    TTableDefinition definition = PeopleDefinition();
    // Each extra index is descending on its first field, with Name as second field ordering
    // records whose counts or cities are equal.
    const TIndexField countDown[] = {{.number = kCountField, .descending = true}, {.number = kNameField}};
    const TIndexField cityDown[] = {{.number = kCityField, .descending = true}, {.number = kNameField}};
    for (const auto& [name, fields] : {std::pair{"CountDown", std::span<const TIndexField>(countDown)},
                                       std::pair{"CityDown", std::span<const TIndexField>(cityDown)}}) {
      definition.secondaryIndexes.push_back(
          MakeIndexDescriptor(name, fields, true, false, TIndexCompression::icNone, definition.parameters.fields));
    }
    // The table is only created here; each test fills it and opens its own cursors.
    database_.CloseTable(database_.CreateTable(kPeople, definition));
  }

  void FillWithNulls(int count) {
    Fill(SamplePeople(count));
    TDataCursor cursor(database_);
    cursor.OpenCursor(kPeople);
    std::vector<std::uint8_t> record(cursor.RecordSize());
    // Only Name and City are set, so these five Tokyo records keep a null Count.
    for (const char* name : {"N1", "N2", "N3", "N4", "N5"}) {
      cursor.InitNewRecord(record);
      cursor.Fields().SetField(kNameField, record, std::string(name));
      cursor.Fields().SetField(kCityField, record, std::string("Tokyo"));
      cursor.InsertRecord(record);
    }
  }

  // The names the cursor shows, in its order.
  static std::vector<std::string> Names(TDataCursor& cursor, bool forward = true) {
    std::vector<std::string> names;
    for (const TPerson& person : Walk(cursor, forward)) names.push_back(person.name);
    return names;
  }

  // The names a filter leaves in primary order, with its optimisation level.
  std::pair<std::vector<std::string>, TOptimizeLevel> Filtered(const std::string& expression,
                                                                const TFilterOptions& options = {}) {
    TDataCursor cursor(database_);
    cursor.OpenCursor(kPeople);
    TFilter& filter = cursor.AddFilter(expression, options);
    cursor.ActivateFilter(&filter);
    std::vector<std::string> names = Names(cursor);
    // The reported count must match the records walked, and the backward walk must give the same
    // records reversed, so every case checks both directions.
    EXPECT_EQ(cursor.RecordCount(), static_cast<std::int32_t>(names.size())) << expression;
    std::vector<std::string> backwards = Names(cursor, false);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, names) << expression;
    return {names, filter.Level()};
  }

  // Returns 0 when action throws nothing, otherwise the engine code of the EKuraEngineError; other
  // exceptions pass through. The message is stored only when a pointer is given.
  static std::int32_t EngineCodeOf(const std::function<void()>& action, std::string* message = nullptr) {
    try {
      action();
    } catch (const EKuraEngineError& error) {
      if (message != nullptr) *message = error.what();
      return error.EngineCode();
    }
    return 0;
  }
};

// Every condition gives the records that testing each record gives: the same condition
// with its columns hidden in computations (which no index answers) is the reference.
TEST_F(CursorFilterTest, IndexedConditionsGiveWhatRecordByRecordEvaluationGives) {
  // Each case runs twice: as written, expecting the listed level, and with every column wrapped so
  // no index answers it; both runs must leave the same names.
  FillWithNulls(300);
  const struct {
    const char* filter;
    TOptimizeLevel level;
    bool caseInsensitive;
  } cases[] = {
      {"[Count] = 3", TOptimizeLevel::olFull, false},
      {"3 = [Count]", TOptimizeLevel::olFull, false},
      {"[Count] <> 3", TOptimizeLevel::olFull, false},
      {"[Count] < 3", TOptimizeLevel::olFull, false},
      {"[Count] <= 3", TOptimizeLevel::olFull, false},
      {"5 > [Count]", TOptimizeLevel::olFull, false},
      {"[Count] >= 3", TOptimizeLevel::olFull, false},
      {"[Count] BETWEEN 2 AND 4", TOptimizeLevel::olFull, false},
      {"[Count] IN (1, 5)", TOptimizeLevel::olFull, false},
      {"[Count] NOT IN (1, 5)", TOptimizeLevel::olFull, false},
      {"[Count] > 2.5", TOptimizeLevel::olNone, false},
      {"Name = 'P010'", TOptimizeLevel::olFull, false},
      {"Name < 'P100'", TOptimizeLevel::olFull, false},
      {"Name >= 'P2'", TOptimizeLevel::olFull, false},
      {"Name = 'P01*'", TOptimizeLevel::olFull, false},
      {"Name <> 'P01*'", TOptimizeLevel::olPartial, false},
      {"Name LIKE 'P02%'", TOptimizeLevel::olFull, false},
      {"Name < 'P0100000000000000000000'", TOptimizeLevel::olNone, false},
      {"UPPER(City) = UPPER('tokyo')", TOptimizeLevel::olFull, false},
      {"City = 'Tokyo'", TOptimizeLevel::olFull, false},
      {"City < 'Tokyo'", TOptimizeLevel::olFull, false},
      {"City >= 'Sapporo'", TOptimizeLevel::olFull, false},
      {"City <> 'Tokyo'", TOptimizeLevel::olFull, false},
      {"City BETWEEN 'KYOTO' AND 'Tokyo'", TOptimizeLevel::olFull, false},
      {"City = 'Tok*'", TOptimizeLevel::olFull, false},
      {"City <> 'Tok*'", TOptimizeLevel::olPartial, false},
      {"City = 'TOKYO'", TOptimizeLevel::olFull, true},
      {"UPPER(Name) = UPPER('p010')", TOptimizeLevel::olNone, false},
      {"NOT ([Count] = 3)", TOptimizeLevel::olPartial, false},
      {"[Count] = 3 AND City + '' = 'osaka'", TOptimizeLevel::olPartial, false},
      {"City = 'osaka' AND [Count] >= 3 AND Name < 'P150'", TOptimizeLevel::olFull, false},
      {"City + '' = 'osaka' AND [Count] >= 3 AND Name < 'P150'", TOptimizeLevel::olPartial, false},
      {"[Count] = 1 OR [Count] = 2", TOptimizeLevel::olFull, false},
      {"[Count] = 1 OR City + '' = 'osaka'", TOptimizeLevel::olNone, false},
      {"[Count] + 1 = 4", TOptimizeLevel::olNone, false},
      {"1 = 1", TOptimizeLevel::olFull, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const TFilterOptions options{.caseInsensitive = c.caseInsensitive};
    const auto [names, level] = Filtered(c.filter, options);
    EXPECT_EQ(level, c.level) << c.filter;
    // Wraps every [Count] first, then each whole word Name or City, so "City + '' = 'osaka'"
    // becomes "(City + '') + '' = 'osaka'".
    std::string hidden = std::regex_replace(c.filter, std::regex("\\[Count\\]"), "([Count] + 0)");
    hidden = std::regex_replace(hidden, std::regex("\\b(Name|City)\\b"), "($1 + '')");
    const auto [expected, hiddenLevel] = Filtered(hidden, options);
    EXPECT_EQ(names, expected) << c.filter;
    // A reference that keeps nothing would make the comparison pass trivially, so each must keep
    // at least one record.
    EXPECT_FALSE(expected.empty()) << hidden;
  }
  // Spot checks of the reference: 300 people with counts 0-6 in turn, five nulls.
  EXPECT_EQ(Filtered("[Count] = 3").first.size(), 43U);
  // The five null counts are counted among the records differing from 3, so [Count] <> 3 keeps 305
  // - 43 = 262.
  EXPECT_EQ(Filtered("[Count] <> 3").first.size(), 305U - 43U);
  // 300 = 7 × 42 + 6, so counts 0 to 5 occur 43 times each and count 6 occurs 42 times: 43 for = 3
  // and for < 1.
  EXPECT_EQ(Filtered("[Count] < 1").first.size(), 43U);
  // The trailing * makes = a prefix match: P010 to P019 are the ten names starting with P01.
  EXPECT_EQ(Filtered("Name = 'P01*'").first.size(), 10U);
  EXPECT_EQ(Filtered("TEXTSEARCH('kyo*' IN City)").first.size(), 60U);
  EXPECT_EQ(Filtered("TEXTSEARCH('tokyo osaka' IN City)").first.size(), 0U);
}

// The condition an index answers best, and with estimates the one that keeps the fewest
// records, is evaluated first.
TEST_F(CursorFilterTest, AndChainsPutTheMostSelectiveConditionFirst) {
  Fill(SamplePeople(300));
  TDataCursor cursor(database_);
  cursor.OpenCursor(kPeople);
  // Follows the left children of the AND chain down to its first condition. It returns that
  // condition's left column name, or the left side's text when that side is not a plain column.
  const auto firstColumn = [](const TFilter& filter) {
    const TExpToken* first = filter.Expression();
    while (first->op == TExpOperator::eoAnd) first = first->left.get();
    return first->left->kind == TNodeKind::nkColumn ? first->left->columnName : first->left->text;
  };
  // No index answers City + '', but one answers [Count] >= 1, so the Count condition moves first
  // by optimisation level alone.
  const TFilter& byLevel = cursor.AddFilter("City + '' = 'osaka' AND [Count] >= 1");
  EXPECT_TRUE(byLevel.Reordered());
  EXPECT_EQ(firstColumn(byLevel), "Count");
  // Both conditions are indexed here, so only the estimate (last argument true) puts Name =
  // 'P010', which keeps one record, ahead of [Count] >= 1.
  const TFilter& byEstimate = cursor.AddFilter("[Count] >= 1 AND Name = 'P010'", {}, false, true);
  EXPECT_TRUE(byEstimate.Reordered());
  EXPECT_EQ(firstColumn(byEstimate), "Name");
  EXPECT_EQ(byEstimate.Plan().Of(*byEstimate.Expression()->left).estimatedRecords, 1);
  // The most selective condition already comes first, so nothing is reordered.
  const TFilter& kept = cursor.AddFilter("Name = 'P010' AND [Count] >= 1", {}, false, true);
  EXPECT_FALSE(kept.Reordered());
}

TEST_F(CursorFilterTest, RangesOnCompoundDescendingAndOpenKeys) {
  Fill(SamplePeople(300));
  // Formats sample names as P with three digits, so 7 gives P007.
  const auto name = [](int n) {
    char text[8];
    std::snprintf(text, sizeof text, "P%03d", n);
    return std::string(text);
  };
  const auto names = [&](int first, int last) {
    std::vector<std::string> expected;
    for (int n = first; n <= last; ++n) expected.push_back(name(n));
    return expected;
  };
  TDataCursor cursor(database_);
  OpenIn(cursor, "NameCount");
  const std::vector<TFieldValue> p010{std::string("P010")}, p019{std::string("P019")};
  // Only the Name part of the compound key is given, so every Count of P010 to P019 is inside: ten
  // records.
  cursor.SetRange(p010, p019);
  EXPECT_EQ(Names(cursor), names(10, 19));
  EXPECT_EQ(cursor.RecordCount(), 10);
  cursor.First();
  // Record numbers are positions inside the range starting at 1, so number 3 is P012.
  EXPECT_EQ(cursor.RecordNumber(), 1);
  EXPECT_TRUE(cursor.GotoRecordNumber(3));
  EXPECT_EQ(Current(cursor).name, "P012");
  // An empty bound leaves that end open: P000 up to P003 here, and P296 to the end below.
  cursor.SetRange({}, std::vector<TFieldValue>{std::string("P003")});
  EXPECT_EQ(Names(cursor), names(0, 3));
  cursor.SetRange(std::vector<TFieldValue>{std::string("P296")}, {});
  EXPECT_EQ(Names(cursor, false), (std::vector<std::string>{"P299", "P298", "P297", "P296"}));
  // Both key fields given: every count of the two names.
  cursor.SetRange(std::vector<TFieldValue>{std::string("P010"), std::int64_t{0}},
                  std::vector<TFieldValue>{std::string("P011"), std::int64_t{6}});
  EXPECT_EQ(Names(cursor), names(10, 11));
  // Records this cursor adds count when they fall inside the range.
  cursor.SetRange(p010, p019);
  std::vector<std::uint8_t> record(cursor.RecordSize());
  // 'P0155' sorts between P015 and P016, so it falls inside the range and becomes the seventh
  // name, making 11; 'Q' sorts after P019 and stays outside.
  for (const char* added : {"P0155", "Q"}) {
    cursor.InitNewRecord(record);
    cursor.Fields().SetField(kNameField, record, std::string(added));
    cursor.Fields().SetField(kCountField, record, std::int64_t{1});
    cursor.InsertRecord(record);
  }
  EXPECT_EQ(cursor.RecordCount(), 11);
  EXPECT_EQ(Names(cursor)[6], "P0155");
  cursor.CancelRange();
  // Without the range, the 300 people and both added records show.
  EXPECT_EQ(cursor.RecordCount(), 302);

  // Descending: the range runs from the larger value to the smaller.
  cursor.SetIndexByName("CountDown");
  // Changing the index drops the range.
  EXPECT_FALSE(cursor.RangeActive());
  // Counts 5 and 4 occur 43 times each, so the range from 5 down to 4 holds 86 records.
  cursor.SetRange(std::vector<TFieldValue>{std::int64_t{5}}, std::vector<TFieldValue>{std::int64_t{4}});
  std::vector<std::int32_t> counts;
  for (const TPerson& person : Walk(cursor, true)) counts.push_back(person.count);
  ASSERT_EQ(counts.size(), 86U);
  // Walking forward in a descending index gives non-increasing counts, which are sorted when read
  // from the back.
  EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend()));
  EXPECT_EQ(counts.front(), 5);
  EXPECT_EQ(counts.back(), 4);

  // A low key above the high key shows nothing.
  cursor.SetRange(std::vector<TFieldValue>{std::int64_t{2}}, std::vector<TFieldValue>{std::int64_t{4}});
  cursor.First();
  EXPECT_TRUE(cursor.Bof() && cursor.Eof());
  EXPECT_EQ(cursor.RecordCount(), 0);

  // A range and a filter together.
  cursor.SetIndexByName("Count");
  cursor.SetRange(std::vector<TFieldValue>{std::int64_t{2}}, std::vector<TFieldValue>{std::int64_t{3}});
  // The filter and the range apply together: every record walked must satisfy both.
  TFilter& filter = cursor.AddFilter("UPPER(City) = 'OSAKA'");
  cursor.ActivateFilter(&filter);
  for (const TPerson& person : Walk(cursor, true)) {
    EXPECT_TRUE(person.count == 2 || person.count == 3);
    EXPECT_EQ(person.city, "osaka");
  }
  EXPECT_EQ(cursor.RecordCount(), static_cast<std::int32_t>(Walk(cursor, true).size()));
  EXPECT_GT(cursor.RecordCount(), 0);
}

TEST_F(CursorFilterTest, FewVisibleRecordsAreWalkedThroughASortedKeyList) {
  // With 1000 people, the two records the filter keeps are a small share of the table.
  Fill(SamplePeople(1000));
  TDataCursor cursor(database_);
  OpenIn(cursor, "City");
  TFilter& one = cursor.AddFilter("Name = 'P010' OR Name = 'P500'");
  cursor.ActivateFilter(&one);
  // Two visible records out of 1000 are few enough for MakeSortedKeyList to build the list for the
  // City index.
  EXPECT_TRUE(cursor.SortedKeyListActive());
  const std::vector<std::string> names = Names(cursor);
  EXPECT_EQ(names.size(), 2U);
  std::vector<std::string> backwards = Names(cursor, false);
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, names);
  EXPECT_EQ(cursor.RecordCount(), 2);
  // Searches land on shown records only.
  const auto findNearest = [&](const std::string& city, const std::string& name) {
    // Returns the name the search lands on, or EOF when no visible record lies at or after the
    // key.
    cursor.FindKey(cursor.SearchKey(std::vector<TFieldValue>{city, name}), true, false, 2);
    return cursor.Eof() ? std::string("EOF") : Current(cursor).name;
  };
  cursor.First();
  const TPerson first = Current(cursor);
  EXPECT_EQ(findNearest("", ""), names[0]);
  // A key just past the first record's own (its name plus 'a') lands on the second visible record,
  // skipping any hidden records between them.
  EXPECT_EQ(findNearest(first.city, first.name + "a"), names[1]);
  EXPECT_EQ(findNearest("zzz", ""), "EOF");
  cursor.DeactivateFilter(&one);
  EXPECT_FALSE(cursor.SortedKeyListActive());
  TFilter& half = cursor.AddFilter("[Count] < 3");
  cursor.ActivateFilter(&half);
  // [Count] < 3 keeps about three records in seven, too many for a sorted key list.
  EXPECT_FALSE(cursor.SortedKeyListActive());
  cursor.FindKey(cursor.SearchKey(std::vector<TFieldValue>{std::string("KYOTO")}), true, false, 1);
  const TPerson found = Current(cursor);
  EXPECT_LT(found.count, 3);
  cursor.Prior();
  EXPECT_TRUE(cursor.Bof() || Current(cursor).city != "KYOTO" || Current(cursor).name < found.name);
}

TEST_F(CursorFilterTest, NaturalOrderShowsOnlyWhatItsFiltersKeep) {
  const std::vector<TStored> stored = Fill(SamplePeople(70));
  TDataCursor cursor(database_);
  // Natural order follows the stored order, so the expected names are collected from the stored
  // list in that same order.
  OpenIn(cursor, "natural");
  TFilter& filter = cursor.AddFilter("[Count] = 3 OR Name = 'P001'");
  cursor.ActivateFilter(&filter);
  std::vector<std::string> expected;
  for (const TStored& entry : stored) {
    if (entry.person.count == 3 || entry.person.name == "P001") expected.push_back(entry.person.name);
  }
  EXPECT_EQ(Names(cursor), expected);
  EXPECT_EQ(cursor.RecordCount(), static_cast<std::int32_t>(expected.size()));
  // Record numbers count visible records only: number 2 is the second kept name.
  EXPECT_TRUE(cursor.GotoRecordNumber(2));
  EXPECT_EQ(Current(cursor).name, expected[1]);
  cursor.RemoveFilter(&filter);
  // Removing the only filter shows all 70 records again.
  EXPECT_EQ(cursor.RecordCount(), 70);
}

TEST_F(CursorFilterTest, FilterLimitsHandlesAndErrors) {
  Fill(SamplePeople(20));
  TDataCursor cursor(database_);
  cursor.OpenCursor(kPeople);
  std::vector<TFilter*> filters;
  // A cursor holds at most 64 filters, active or not; the 65th raises kErrTooManyFilters.
  for (int i = 0; i < 64; ++i) filters.push_back(&cursor.AddFilter("[Count] >= 0"));
  EXPECT_EQ(EngineCodeOf([&] { cursor.AddFilter("[Count] >= 0"); }), kErrTooManyFilters);
  TFilter* removed = filters.back();
  // Removing one frees a place. Its pointer then becomes an unknown handle to RemoveFilter,
  // ActivateFilter and DeactivateFilter.
  cursor.RemoveFilter(removed);
  EXPECT_EQ(EngineCodeOf([&] { cursor.AddFilter("[Count] = 1"); }), 0);
  for (const auto& use : {std::function<void()>([&] { cursor.RemoveFilter(removed); }),
                          std::function<void()>([&] { cursor.ActivateFilter(removed); }),
                          std::function<void()>([&] { cursor.DeactivateFilter(removed); })}) {
    EXPECT_EQ(EngineCodeOf(use), kErrInvalidFilterHandle);
  }
  // A null handle removes every filter.
  cursor.RemoveFilter(nullptr);
  EXPECT_EQ(cursor.FilterCount(), 0U);

  std::string message;
  EXPECT_EQ(EngineCodeOf([&] { cursor.AddFilter("[Count] >\n  (1 +"); }, &message), kErrFilterError);
  EXPECT_NE(message.find("Filter error for the table 'People' - "), std::string::npos) << message;
  EXPECT_NE(message.find("at line 2, column"), std::string::npos) << message;
  // A misspelt column name is named in the message.
  EXPECT_EQ(EngineCodeOf([&] { cursor.AddFilter("Nmae = 'x'"); }, &message), kErrFilterError);
  EXPECT_NE(message.find("Nmae"), std::string::npos) << message;
  // Neither an expression that is not a condition nor one with tokens left after it is accepted,
  // and no failing AddFilter leaves a filter behind.
  EXPECT_EQ(EngineCodeOf([&] { cursor.AddFilter("[Count] + 1"); }), kErrFilterError);
  EXPECT_EQ(EngineCodeOf([&] { cursor.AddFilter("[Count] = 1 [Count]"); }), kErrFilterError);
  EXPECT_EQ(cursor.FilterCount(), 0U);
}

TEST_F(CursorFilterTest, CountsLateAndCallbackFiltersAndOwnChanges) {
  Fill(SamplePeople(70));
  TDataCursor cursor(database_);
  cursor.OpenCursor(kPeople);
  TFilter& three = cursor.AddFilter("[Count] = 3");
  cursor.ActivateFilter(&three);
  // 70 people give each count 0 to 6 ten times; TotalRecordCount ignores filters.
  EXPECT_EQ(cursor.RecordCount(), 10);
  EXPECT_EQ(cursor.TotalRecordCount(), 70);

  // A late callback filter sees only what the filter before it kept.
  int tested = 0;
  // The trailing true makes the callback filter late, so it sits after the others and tests only
  // what they kept.
  TFilter& callback = cursor.AddFilter(
      [&](std::span<const std::uint8_t> record, std::uint32_t) {
        ++tested;
        return PersonOf(cursor.Fields(), record).city == "Tokyo";
      },
      true);
  cursor.ActivateFilter(&callback);
  // The ten records the first filter kept, then the record the cursor stays on.
  EXPECT_EQ(tested, 11);
  const std::vector<std::string> tokyo = Names(cursor);
  EXPECT_EQ(cursor.RecordCount(), static_cast<std::int32_t>(tokyo.size()));
  // Without the filter before it, the late one tests every record again.
  cursor.DeactivateFilter(&three);
  // Without the Count filter, the late filter is evaluated over every record and keeps the 14
  // Tokyo people.
  EXPECT_EQ(cursor.RecordCount(), 14);
  cursor.ActivateFilter(&three);
  EXPECT_EQ(Names(cursor), tokyo);
  cursor.DeactivateFilter(&callback);
  EXPECT_EQ(cursor.RecordCount(), 10);

  // A filter whose evaluation fails is not activated; the cursor goes on as before.
  TFilter& failing = cursor.AddFilter([&](std::span<const std::uint8_t>, std::uint32_t) -> bool {
    throw std::runtime_error("the test's failure");
  });
  EXPECT_THROW(cursor.ActivateFilter(&failing), std::runtime_error);
  EXPECT_FALSE(failing.Active());
  EXPECT_EQ(cursor.RecordCount(), 10);
  EXPECT_EQ(Names(cursor).size(), 10U);
  cursor.RemoveFilter(&failing);

  // A new record that passes is shown at once; one changed so that it fails disappears.
  std::vector<std::uint8_t> record(cursor.RecordSize());
  // A new record with Count 3 passes, so the count rises to 11 and the cursor stands on it.
  cursor.InitNewRecord(record);
  cursor.Fields().SetField(kNameField, record, std::string("Zed"));
  cursor.Fields().SetField(kCountField, record, std::int64_t{3});
  cursor.InsertRecord(record);
  EXPECT_EQ(cursor.RecordCount(), 11);
  EXPECT_EQ(Current(cursor).name, "Zed");
  ASSERT_EQ(cursor.GetCurrentRecord(record, true), 0);
  // Changing Count to 4 makes the record fail, so the count drops back to 10 and the cursor moves
  // off it.
  cursor.Fields().SetField(kCountField, record, std::int64_t{4});
  cursor.UpdateRecord(record);
  EXPECT_EQ(cursor.RecordCount(), 10);
  EXPECT_NE(Current(cursor).name, "Zed");
  const std::vector<std::string> names = Names(cursor);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Zed"), 0);
}

TEST_F(CursorFilterTest, ARecordAnotherProcessChangesIsTestedAgainWhenTheCursorComesToIt) {
  const std::vector<TStored> stored = Fill(SamplePeople(70));
  // Every operation looks for other users' changes, even when it finds its pages cached.
  session_.SetStrictChangeDetection(true);
  TDataCursor cursor(database_);
  cursor.OpenCursor(kPeople);
  TFilter& three = cursor.AddFilter("[Count] = 3");
  cursor.ActivateFilter(&three);
  const std::vector<std::string> before = Names(cursor);
  ASSERT_EQ(before.size(), 10U);
  cursor.First();
  // The second visible record stops passing in the other process.
  const auto second = std::ranges::find(stored, before[1], [](const TStored& s) { return s.person.name; });
  THelperProcess helper{KURA_TEST_HELPER};
  ASSERT_EQ(helper.Ask("retries 1 3"), "ok");
  ASSERT_EQ(helper.Ask("open " + directory_.Path() + " " + kPeople), "ok");
  ASSERT_EQ(helper.Ask("update " + std::to_string(second->slot) + " 4"), "ok");
  std::vector<std::uint8_t> record(cursor.RecordSize());
  // Next tests the changed record again when it reaches it, skips it and returns the third name;
  // the count drops to 9.
  ASSERT_EQ(cursor.Next(record), 0);
  EXPECT_EQ(PersonOf(cursor.Fields(), record).name, before[2]);
  EXPECT_EQ(cursor.RecordCount(), 9);
}

}  // namespace
}  // namespace kura::cursor_test
