/*
 * Tests the SELECT engine end to end through the SqlTest fixture by running statements and
 * comparing their rows, column names, error text, plan text and side effects with hand-checked
 * values. SelectTest builds three small tables in SetUp. Each test runs its statements through
 * Query, ErrorOf or a TQueryStatement it drives itself. QuestSortTest gets its expected orders
 * from std::stable_sort over the same records it inserts, so each ORDER BY case checks that ties
 * keep reading order. A failing case streams its statement text so the report shows which case
 * broke.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/sql/sql_test_support.h"
#include "engine/storage/tables/data_session.h"

namespace kura::sql_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// t: seven rows in two groups with NULLs; u and v: small tables for the set operations.
class SelectTest : public SqlTest {
 protected:
  // Sends the session's private directory to the fixture's directory, so canned result tables are
  // created where CannedResultTableVanishesWithItsCursor counts files.
  void SetUp() override {
    session_.SetPrivateDir(directory_.Path());
    // The index list gives t a secondary index named ByGrp over field 2 (Grp); the liveness test
    // relies on it to serve ORDER BY Grp without a canned result.
    MakeTable("t", {"Name:String:10", "Grp:Integer", "Val:Integer", "Score:Float"}, {{"ByGrp", {2}}});
    // Rows 1 and 5 are equal, which DISTINCT must fold. Val is NULL for A and d, and Score for c
    // and d. Group sums of Val are 2+4+2=8 for Grp 1, -5-3=-8 for Grp 2 and NULL for Grp 3, so SUM
    // over the whole table is 0 and AVG is 0/5=0.
    Insert("t", {{std::string("b"), std::int64_t{1}, std::int64_t{2}, 1.5},
                 {std::string("A"), std::int64_t{2}, std::monostate{}, 2.0},
                 {std::string("c"), std::int64_t{1}, std::int64_t{4}, std::monostate{}},
                 {std::string("a"), std::int64_t{2}, std::int64_t{-5}, 3.0},
                 {std::string("b"), std::int64_t{1}, std::int64_t{2}, 1.5},
                 {std::string("d"), std::int64_t{3}, std::monostate{}, std::monostate{}},
                 {std::string("e"), std::int64_t{2}, std::int64_t{-3}, 0.5}});
    MakeTable("u", {"X:Integer"});
    // u holds 1,2,2,3,3 and v holds 2,3,3,3,4, so each value appears a different number of times
    // in the two tables, which the ALL forms of the set operations depend on.
    Insert("u", {{std::int64_t{1}}, {std::int64_t{2}}, {std::int64_t{2}}, {std::int64_t{3}}, {std::int64_t{3}}});
    MakeTable("v", {"X:Integer"});
    Insert("v", {{std::int64_t{2}}, {std::int64_t{3}}, {std::int64_t{3}}, {std::int64_t{3}}, {std::int64_t{4}}});
  }
};

// One statement with its expected rows, each rendered by Lines with fields joined by '|' and NULL
// spelled out.
struct TResultCase {
  std::string statement;
  std::vector<std::string> lines;
};

// Worked values: AVG over b,c,b is 8/3, truncated to 2. The equi-join gives 2×1 pairs for X=2 and
// 2×3 for X=3, eight rows in all. INTERSECT ALL returns u's rows 2,2,3,3, while EXCEPT ALL
// subtracts counts, so u's two 2s less v's one leave a single 2. MIN(Name) in Grp 2 is "A" because
// case-sensitive order puts capitals first.
TEST_F(SelectTest, ResultsMatchHandCheckedRows) {
  const std::vector<TResultCase> cases = {
      // Reading order without ORDER BY (the default primary index is RecordID).
      {"SELECT Name FROM t", {"b", "A", "c", "a", "b", "d", "e"}},
      // Ties keep reading order; texts compare case-sensitively unless NOCASE.
      {"SELECT Name, Grp, Val FROM t ORDER BY Grp DESC, Val", {"d|3|NULL", "A|2|NULL", "a|2|-5", "e|2|-3", "b|1|2", "b|1|2", "c|1|4"}},
      {"select name from T order by NAME", {"A", "a", "b", "b", "c", "d", "e"}},
      {"SELECT Name FROM t ORDER BY 1 DESC TOP 3", {"e", "d", "c"}},
      {"SELECT Name, Val FROM t WHERE Grp = 2 ORDER BY t.Val", {"A|NULL", "a|-5", "e|-3"}},
      {"SELECT Name FROM t WHERE Val > 0 AND Name <> 'c'", {"b", "b"}},
      {"SELECT Name FROM t TOP 2", {"b", "A"}},
      {"SELECT DISTINCT Name, Val FROM t ORDER BY Name", {"A|NULL", "a|-5", "b|2", "c|4", "d|NULL", "e|-3"}},
      {"SELECT Grp * 10 + 1 AS G FROM t WHERE Name = 'd'", {"31"}},
      // Aggregates: NULLs ignored but by COUNT(*), integer AVG, STDDEV of one value.
      {"SELECT COUNT(*), COUNT(Val), SUM(Val), MIN(Val), MAX(Val), AVG(Val) FROM t", {"7|5|0|-5|4|0"}},
      {"SELECT MAX(Val) FROM t WHERE Grp = 2", {"-3"}},
      {"SELECT AVG(Val) FROM t WHERE Name = 'b' OR Name = 'c'", {"2"}},
      {"SELECT AVG(Val), SUM(Val), COUNT(*), COUNT(Val) FROM t WHERE Grp = 3", {"NULL|NULL|1|0"}},
      {"SELECT COUNT(*), MAX(Name), STDDEV(Score) FROM t WHERE Grp = 9", {"0|NULL|NULL"}},
      {"SELECT STDDEV(Score) FROM t WHERE Name = 'e'", {"0"}},
      {"SELECT COUNT(*) FROM t WHERE Val > 0", {"3"}},
      {"SELECT 1 + COUNT(*) FROM t", {"8"}},
      // Groups: ordered by the grouping, HAVING on aggregates of the list.
      {"SELECT Grp, COUNT(*), SUM(Val) FROM t GROUP BY Grp", {"1|3|8", "2|3|-8", "3|1|NULL"}},
      {"SELECT Grp, COUNT(*) FROM t GROUP BY Grp HAVING COUNT(*) > 1 ORDER BY 2 DESC, 1", {"1|3", "2|3"}},
      {"SELECT Grp, RUNSUM(Val) FROM t GROUP BY Grp", {"1|8", "2|0", "3|0"}},
      {"SELECT Grp, MIN(Name), MAX(Name) FROM t GROUP BY Grp", {"1|b|c", "2|A|e", "3|d|d"}},
      {"SELECT Grp, COUNT(*) FROM t GROUP BY Grp ORDER BY 2 DESC, 1 DESC TOP 1", {"2|3"}},
      // Set operations, distinct unless ALL.
      {"SELECT X FROM u UNION SELECT X FROM v ORDER BY 1", {"1", "2", "3", "4"}},
      {"SELECT X FROM u UNION ALL SELECT X FROM v ORDER BY 1", {"1", "2", "2", "2", "3", "3", "3", "3", "3", "4"}},
      {"SELECT X FROM u INTERSECT SELECT X FROM v ORDER BY 1", {"2", "3"}},
      {"SELECT X FROM u INTERSECT ALL SELECT X FROM v ORDER BY 1", {"2", "2", "3", "3"}},
      {"SELECT X FROM u EXCEPT SELECT X FROM v ORDER BY 1", {"1"}},
      {"SELECT X FROM u EXCEPT ALL SELECT X FROM v ORDER BY 1", {"1", "2"}},
      {"SELECT X FROM v EXCEPT ALL SELECT X FROM u ORDER BY 1", {"3", "4"}},
      // Joins: links by equal columns, NULL rows of an outer join, its ON condition only
      // deciding which rows join.
      {"SELECT u.X, v.X FROM u, v WHERE u.X = v.X ORDER BY 1", {"2|2", "2|2", "3|3", "3|3", "3|3", "3|3", "3|3", "3|3"}},
      {"SELECT u.X, v.X FROM u LEFT OUTER JOIN v ON u.X = v.X AND v.X > 2",
       {"1|NULL", "2|NULL", "2|NULL", "3|3", "3|3", "3|3", "3|3", "3|3", "3|3"}},
      {"SELECT v.X, u.X FROM u RIGHT OUTER JOIN v ON u.X = v.X WHERE v.X <> 3", {"2|2", "2|2", "4|NULL"}},
      // IN sub-queries.
      {"SELECT X FROM u WHERE X IN (SELECT X FROM v WHERE X > 2)", {"3", "3"}},
      {"SELECT X FROM v WHERE X NOT IN (SELECT X FROM u)", {"4"}},
      {"SELECT Name FROM t WHERE Grp IN (SELECT X FROM u WHERE X < 2) ORDER BY Name", {"b", "b", "c"}},
      // Texts compared case-sensitively, numbers across types.
      {"SELECT Name FROM t WHERE Name IN (SELECT Name FROM t WHERE Grp = 2)", {"A", "a", "e"}},
      {"SELECT Name FROM t WHERE Name NOT IN (SELECT Name FROM t WHERE Grp <> 1)", {"b", "c", "b"}},
      {"SELECT Name FROM t WHERE Name IN (SELECT Name FROM t WHERE Name = 'B')", {}},
      {"SELECT X FROM u WHERE X IN (SELECT Score FROM t)", {"2", "2", "3", "3"}},
  };
  // ElementsAreArray checks both count and order, so a missing row and a misplaced tie both fail.
  for (const TResultCase& test : cases) {
    EXPECT_THAT(Lines(Query(test.statement)), ElementsAreArray(test.lines)) << test.statement;
  }
}

// Contains skips NaN values when it builds its set, so only 2.0 can match. IN then keeps u's two
// 2s, and NOT IN keeps 1,3,3 although the sub-query also returned NaN.
TEST_F(SelectTest, ANaNInASubQueryEqualsNothing) {
  MakeTable("n", {"F:Float"});
  Insert("n", {{std::numeric_limits<double>::quiet_NaN()}, {2.0}, {std::numeric_limits<double>::quiet_NaN()}});
  EXPECT_THAT(Lines(Query("SELECT X FROM u WHERE X IN (SELECT F FROM n)")), ElementsAre("2", "2"));
  EXPECT_THAT(Lines(Query("SELECT X FROM u WHERE X NOT IN (SELECT F FROM n)")), ElementsAre("1", "3", "3"));
}

// The fourth MakeTable argument puts the primary index on field 1 (Id). Records are written with
// Ids 3,1,4,2, so every expected order below is Id order: a plain read gives one,two,three,four,
// and the GROUP BY row for Cat 1 takes its Name from Id 1.
TEST_F(SelectTest, TiesFollowTheSourcesPrimaryIndexWhateverTheRecordsPlaces) {
  // Written in an order unlike the primary index on Id.
  MakeTable("p", {"Id:Integer", "Cat:Integer", "Name:String:8"}, {}, {1});
  // "four" is the only record with Cat 0 and comes third physically, so DISTINCT Cat giving 1
  // before 0 shows the primary index order won over the physical one.
  Insert("p", {{std::int64_t{3}, std::int64_t{1}, std::string("three")},
               {std::int64_t{1}, std::int64_t{1}, std::string("one")},
               {std::int64_t{4}, std::int64_t{0}, std::string("four")},
               {std::int64_t{2}, std::int64_t{1}, std::string("two")}});
  const std::vector<TResultCase> cases = {
      {"SELECT Name FROM p", {"one", "two", "three", "four"}},
      {"SELECT Name, Cat FROM p ORDER BY Cat DESC", {"one|1", "two|1", "three|1", "four|0"}},
      {"SELECT Cat, Name, COUNT(*) FROM p GROUP BY Cat", {"0|four|1", "1|one|3"}},
      {"SELECT DISTINCT Cat FROM p", {"1", "0"}},
      {"SELECT Name, Cat FROM p ORDER BY Cat DESC TOP 2", {"one|1", "two|1"}},
  };
  for (const TResultCase& test : cases) {
    EXPECT_THAT(Lines(Query(test.statement)), ElementsAreArray(test.lines)) << test.statement;
  }
}

// Duplicate names get _1, _2 suffixes, and RecordID and recordhash (in any case) are treated as
// taken even on first use. Aggregates over a column are named "Sum Of Val", over an expression
// "Count Of Expr", and a bare expression is "Expression". A 70-character alias is cut to 60, and
// its duplicate to 58 so that "_1" still fits in 60.
TEST_F(SelectTest, ResultColumnsAreNamedByTheRules) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"SELECT * FROM t", {"Name", "Grp", "Val", "Score"}},
      {"SELECT Val, Val, Val AS Val FROM t", {"Val", "Val_1", "Val_2"}},
      {"SELECT Name AS RecordID, Name AS recordhash FROM t", {"RecordID_1", "recordhash_1"}},
      {"SELECT SUM(Val), COUNT(*), AVG(Val + 1), Val * 2, MIN(Name), Val FROM t GROUP BY Val",
       {"Sum Of Val", "Count Of Expr", "Average Of Expr", "Expression", "Min Of Name", "Val"}},
      {"SELECT Name " + std::string(70, 'x') + ", Name " + std::string(70, 'x') + " FROM t",
       {std::string(60, 'x'), std::string(58, 'x') + "_1"}},
  };
  for (const auto& [statement, names] : cases) {
    EXPECT_THAT(Query(statement).names, ElementsAreArray(names)) << statement;
  }
}

// Messages end with @line:column, counted from 1. In "SELECT Name FROM t ORDER BY 2" the 2 is the
// 29th character, hence @1:29. ORDER BY 2 fails because the list has only one column.
TEST_F(SelectTest, CheckErrorsNameTheStatementAndPosition) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT Name, SUM(Val) FROM t",
       "11949 Invalid use of aggregate function(s), the necessary GROUP BY clause is missing in SELECT SQL "
       "statement @1:8"},
      {"SELECT NULL FROM t", "11949 Invalid column expression in SELECT SQL statement @1:8"},
      {"SELECT Name FROM t ORDER BY 2", "11949 Expected column number but instead found 2 in SELECT SQL statement @1:29"},
      {"SELECT Name FROM t ORDER BY 1e300", "11949 Expected column number but instead found 1e300 in SELECT SQL statement @1:29"},
      {"SELECT Name FROM t ORDER BY Nope", "11949 Expected column name but instead found Nope in SELECT SQL statement @1:29"},
      {"SELECT Nope FROM t", "11949 Expected column name but instead found Nope in SELECT SQL statement @1:8"},
      {"SELECT X FROM u WHERE X IN (SELECT X, X FROM v)",
       "11949 The number of columns in an IN sub-query cannot be more than 1 in SELECT SQL statement @1:36"},
      {"SELECT X FROM u UNION SELECT X, X FROM v",
       "11949 The number of columns in queries involved in a UNION, INTERSECT, or EXCEPT operation must match in "
       "SELECT SQL statement @1:30"},
      {"SELECT Grp, COUNT(*) FROM t GROUP BY Grp HAVING SUM(Val) > 1",
       "11949 Expression in HAVING clause not found in source columns in SELECT SQL statement @1:49"},
      {"SELECT * AS x FROM t", "11949 Invalid use of column correlation name x in SELECT SQL statement @1:13"},
      {"SELECT Name FROM nowhere", "11010"},
      {"SELECT LASTAUTOINC('nowhere') FROM u", "11950 Illegal use of LASTAUTOINC() or IDENT_CURRENT() functions"},
  };
  // Only the leading part of each message is compared, so "11010" checks nothing but the error
  // code of the unknown table.
  for (const auto& [statement, message] : cases) {
    EXPECT_EQ(ErrorOf(statement).substr(0, message.size()), message) << statement;
  }
}

// A statement stays live only where the table's own cursor can give the rows in the wanted order:
// no order, or ORDER BY Grp through ascending ByGrp. No index on Val, a descending Grp order,
// DISTINCT, TOP and computed columns each force a canned result.
TEST_F(SelectTest, LiveOnlyWhenTheSourceCursorCanServeTheResult) {
  const auto liveness = [&](std::string_view text) {
    TQueryStatement statement(database_);
    statement.SetRequestLive(true);
    statement.Prepare(text);
    const TQueryResult result = statement.Execute();
    // The result and the statement must agree on liveness, because PublishedColumns maps fields
    // differently for each.
    EXPECT_EQ(result.Live(), statement.Live()) << text;
    return statement.Live();
  };
  EXPECT_TRUE(liveness("SELECT * FROM t"));
  EXPECT_TRUE(liveness("SELECT Name, Val FROM t WHERE Val > 0"));
  EXPECT_TRUE(liveness("SELECT * FROM t ORDER BY Grp"));
  EXPECT_FALSE(liveness("SELECT * FROM t ORDER BY Val"));
  EXPECT_FALSE(liveness("SELECT Grp FROM t ORDER BY Grp DESC"));
  EXPECT_FALSE(liveness("SELECT DISTINCT Name FROM t"));
  EXPECT_FALSE(liveness("SELECT * FROM t TOP 2"));
  EXPECT_FALSE(liveness("SELECT Val + 1 FROM t"));

  // A live result is the table's own cursor, filtered; it sees the table's records.
  TQueryStatement statement(database_);
  statement.SetRequestLive(true);
  statement.Prepare("SELECT Name FROM t WHERE Grp = 1");
  const TQueryResult result = statement.Execute();
  // Grp = 1 matches b, c and b; the live cursor's RecordCount reports the filtered count, and
  // RunLive copies that same count into RowsAffected.
  EXPECT_EQ(result.Cursor()->RecordCount(), 3);
  EXPECT_EQ(statement.RowsAffected(), 3);
}

// Counts every file in the private directory except .lck files; the canned result's table must
// appear during the block and be gone once the statement and its result leave scope.
TEST_F(SelectTest, CannedResultTableVanishesWithItsCursor) {
  const auto tables = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.Path())) count += entry.path().extension() != ".lck";
    return count;
  };
  const std::size_t before = tables();
  {
    TQueryStatement statement(database_);
    statement.Prepare("SELECT Name, Val FROM t ORDER BY Val");
    const TQueryResult result = statement.Execute();
    EXPECT_FALSE(result.Live());
    EXPECT_GT(tables(), before);
  }
  EXPECT_EQ(tables(), before);
}

TEST_F(SelectTest, RowLimitsAndProgressStopTheScan) {
  // The third Query argument is a row limit; the plain scan stops after three rows.
  EXPECT_EQ(Query("SELECT Name FROM t", false, 3).rows.size(), 3u);
  // Five rows have a non-NULL Val, but the limit counts candidate rows, so COUNT(*) gives
  // min(5,4)=4 through ProduceFastAggregate.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE Val <> 99", false, 4).rows[0][0], "4");

  // Ten steps make ReportProgress report at least every 10 percent. Over seven records the reports
  // fall at 14, 28, 42 and 57 (4×100/7). 57 is the first report at or past 50, so the scan aborts
  // with four rows kept.
  session_.SetProgressSteps(10);
  TQueryStatement statement(database_);
  std::vector<std::int32_t> reports;
  statement.SetProgress([&](std::int32_t percent, bool& abort) {
    reports.push_back(percent);
    abort = percent >= 50;
  });
  statement.Prepare("SELECT Name FROM t");
  const TQueryResult result = statement.Execute();
  EXPECT_EQ(reports.back(), 57);
  EXPECT_EQ(result.Cursor()->RecordCount(), 4);
}

// The prepared statement is executed twice with different bound values, and each result must
// reflect only its own value.
TEST_F(SelectTest, ParametersAreBoundForEachExecution) {
  TQueryStatement statement(database_);
  statement.Prepare("SELECT Name FROM t WHERE Val > ? ORDER BY Name");
  ASSERT_EQ(statement.ParameterCount(), 1u);
  const auto run = [&](std::int32_t bound) {
    // The parameter's four bytes hold the int32 in the machine's byte order, copied in by memcpy
    // below.
    TParameterValue value{.dataType = 6, .size = 4, .present = true, .bytes = std::vector<std::uint8_t>(4)};
    std::memcpy(value.bytes.data(), &bound, 4);
    const std::vector<TParameterValue> values = {value};
    return statement.Execute(&values).Cursor()->RecordCount();
  };
  // Val > 0 keeps b, c, b (three rows); Val > -4 adds e with -3, making four.
  EXPECT_EQ(run(0), 3);
  EXPECT_EQ(run(-4), 4);
}

// RunCanned answers an identity query with one row holding the session's last auto-increment
// value, without reading any table.
TEST_F(SelectTest, IdentityQueryGivesTheSessionsLastAutoIncValue) {
  session_.SetLastAutoIncValue(41);
  const TRows rows = Query("SELECT @@IDENTITY");
  EXPECT_THAT(rows.names, ElementsAre("Identity"));
  EXPECT_THAT(Lines(rows), ElementsAre("41"));
}

// Quest rows sort to HRP 30 first ("two"), then the HRP 10 rows by Level: "2" (four), then the two
// "3" rows in reading order (one, three).
TEST_F(SelectTest, PlanDescribesTheSortedQuestStatement) {
  MakeTable("Quest", {"Level:String:4", "QName:String:50", "HRP:Integer"});
  Insert("Quest", {{std::string("3"), std::string("one"), std::int64_t{10}},
                   {std::string("1"), std::string("two"), std::int64_t{30}},
                   {std::string("3"), std::string("three"), std::int64_t{10}},
                   {std::string("2"), std::string("four"), std::int64_t{10}}});
  TQueryStatement statement(database_);
  statement.Prepare("SELECT * FROM Quest Order by HRP DESC, Level");
  const TQueryResult result = statement.Execute(nullptr, true);
  TDataCursor& cursor = *result.Cursor();
  std::vector<std::string> names;
  std::vector<std::uint8_t> record(cursor.RecordSize());
  cursor.First();
  // GetCurrentRecord and Next return 0 while a record is read; field 2 is QName.
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    names.push_back(ValueText(cursor.Fields().GetField(2, record)));
  }
  EXPECT_THAT(names, ElementsAre("two", "four", "one", "three"));

  std::string plan = statement.PlanText();
  const std::string rule(80, '=');
  // The plan opens with an 80-character '=' rule, a title line and a second rule, all lines ending
  // in CRLF.
  const std::string header = rule + "\r\nSQL statement (Executed with 1.00 Build 1)\r\n" + rule + "\r\n\r\n";
  EXPECT_EQ(plan.substr(0, header.size()), header);
  for (const std::string line :
       {"SELECT * FROM Quest Order by HRP DESC, Level", "Tables Involved", "Quest (Quest) table opened shared, has 4 rows",
        "Result set will be canned", "Result set will consist of one or more rows",
        // Lines wrap at 80 characters.
        "Result set will be ordered by the following column(s) using a case-sensitive tem\r\nporary index:",
        "HRP DESC",
        "Level ASC", ">>>>> 4 rows affected in "}) {
    // Each expected text must start a line, so it is searched for with a CRLF in front of it.
    EXPECT_NE(plan.find(std::string("\r\n") + line), std::string::npos) << line;
  }
  // The plan must also end with the rule.
  EXPECT_EQ(plan.substr(plan.size() - rule.size()), rule);
}

TEST_F(SelectTest, IntoCreatesAKeptTableAndRefusesAnExistingOne) {
  // INTO returns the selected rows and also writes them to Kept in the database directory, where
  // the next statement can read them.
  EXPECT_THAT(Lines(Query("SELECT Name, Val INTO Kept FROM t WHERE Grp = 1")), ElementsAre("b|2", "c|4", "b|2"));
  EXPECT_THAT(Lines(Query("SELECT COUNT(*) FROM Kept")), ElementsAre("3"));
  // A second INTO naming the existing Kept table fails with error 13060.
  EXPECT_EQ(ErrorOf("SELECT Name INTO Kept FROM t").substr(0, 5), "13060");
}

}  // namespace
}  // namespace kura::sql_test

namespace kura::sql_test {
namespace {

// The quest table as the run stores it, and every statement the window's sorting builds.
class QuestSortTest : public SqlTest {
 protected:
  // One quest record as the test writes it; the other columns of Quest are filled with constants
  // in SetUp.
  struct TQuest {
    std::string level;
    std::string name;
    std::int64_t hkin;
    std::int64_t hrp;
  };

  // Creates the Quest table with the same eleven columns the run stores, so the sort statements
  // below run against its real column layout.
  void SetUp() override {
    session_.SetPrivateDir(directory_.Path());
    MakeTable("Quest", {"Level:String:4", "QName:String:50", "Basyo:String:20", "Jikan:String:16", "KKin:String:16",
                        "HKinS:String:16", "HKin:Integer", "HRPS:String:16", "HRP:Integer", "Irai:String:40",
                        "Jyouken:String:20"});
    // Ties on every sort key, texts in mixed case, read in an order unlike any sort.
    quests_ = {{"★3", "b quest", 300, 20}, {"★1", "A quest", 100, 20}, {"★3", "a quest", 300, 10},
               {"★1", "c quest", 200, 20}, {"★3", "B quest", 100, 10}, {"★2", "d quest", 300, 20},
               {"★1", "a quest", 100, 20}, {"★2", "e quest", 200, 10}};
    // Only Level, QName, HKin and HRP vary. HKinS and HRPS carry the same numbers as text (HKinS
    // with a 'z' appended), so sorting by the integer columns is not accidentally sorting text.
    std::vector<std::vector<TFieldValue>> rows;
    for (const TQuest& q : quests_) {
      rows.push_back({q.level, q.name, std::string("place"), std::string("50"), std::string("1000z"),
                      std::to_string(q.hkin) + "z", q.hkin, std::to_string(q.hrp), q.hrp, std::string("client"),
                      std::string("HR1")});
    }
    Insert("Quest", rows);
  }

  // The names in the order a stable sort by `less` gives (ties in reading order).
  template <typename Less>
  std::vector<std::string> Sorted(Less less) const {
    // std::stable_sort keeps equal quests in the order of quests_, which is their insertion order,
    // and std::string compares bytes as the engine's case-sensitive order does: "A quest" < "B
    // quest" < "a quest".
    std::vector<TQuest> sorted = quests_;
    std::stable_sort(sorted.begin(), sorted.end(), less);
    std::vector<std::string> names;
    for (const TQuest& q : sorted) names.push_back(q.name);
    return names;
  }

  std::vector<std::string> Names(const std::string& statement) {
    std::vector<std::string> names;
    // Column 1 of each row is QName, the second column of SELECT *.
    for (const auto& row : Query(statement).rows) names.push_back(row[1]);
    return names;
  }

  std::vector<TQuest> quests_;
};

// Level texts begin with the same multibyte character, so their order rests on the digit after it,
// byte by byte.
TEST_F(QuestSortTest, EverySortStatementOrdersTiesInReadingOrder) {
  using Q = const TQuest&;
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"SELECT * FROM Quest", Sorted([](Q, Q) { return false; })},
      {"SELECT * FROM Quest Order by HRP DESC, Level",
       Sorted([](Q a, Q b) { return a.hrp != b.hrp ? a.hrp > b.hrp : a.level < b.level; })},
      {"SELECT * FROM Quest Order by HRP, Level",
       Sorted([](Q a, Q b) { return a.hrp != b.hrp ? a.hrp < b.hrp : a.level < b.level; })},
      {"SELECT * FROM Quest Order by Level DESC, HRP DESC",
       Sorted([](Q a, Q b) { return a.level != b.level ? a.level > b.level : a.hrp > b.hrp; })},
      {"SELECT * FROM Quest Order by Level, HRP DESC",
       Sorted([](Q a, Q b) { return a.level != b.level ? a.level < b.level : a.hrp > b.hrp; })},
      {"SELECT * FROM Quest Order by QName", Sorted([](Q a, Q b) { return a.name < b.name; })},
      {"SELECT * FROM Quest Order by QName DESC", Sorted([](Q a, Q b) { return a.name > b.name; })},
      {"SELECT * FROM Quest Order by HKin", Sorted([](Q a, Q b) { return a.hkin < b.hkin; })},
      {"SELECT * FROM Quest Order by HKin DESC", Sorted([](Q a, Q b) { return a.hkin > b.hkin; })},
  };
  for (const auto& [statement, names] : cases) EXPECT_THAT(Names(statement), ElementsAreArray(names)) << statement;
  // Lowercase keywords must not change the result's column names, which follow the table's field
  // order.
  EXPECT_THAT(Query("select * from Quest order by HRP desc, Level").names,
              ElementsAre("Level", "QName", "Basyo", "Jikan", "KKin", "HKinS", "HKin", "HRPS", "HRP", "Irai", "Jyouken"));
}

}  // namespace
}  // namespace kura::sql_test
