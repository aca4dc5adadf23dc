#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/sql/sql_test_support.h"
#include "engine/storage/tables/data_session.h"

namespace kura::sql_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

const TFieldValue kNull = std::monostate{};
TFieldValue I(std::int64_t value) { return value; }
TFieldValue S(const char* text) { return std::string(text); }

// a, b and c, with NULL join keys on both sides, a key of a that b lacks, a key of b
// that a lacks and a key with two matches. With the parameter, every join column leads an
// index, so that links position the driven table by key ranges instead of passes.
class JoinTest : public SqlTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    session_.SetPrivateDir(directory_.Path());
    const bool indexed = GetParam();
    using TIndexes = std::vector<std::pair<std::string, std::vector<std::uint16_t>>>;
    const auto index = [&](const char* name, std::uint16_t column) { return indexed ? TIndexes{{name, {column}}} : TIndexes{}; };
    MakeTable("a", {"Id:Integer", "X:Integer", "Name:String:10"}, index("AId", 1));
    Insert("a", {{I(1), I(10), S("one")}, {I(2), I(20), S("two")}, {I(3), kNull, S("three")}, {kNull, I(40), S("four")}});
    MakeTable("b", {"Id:Integer", "Y:Integer", "Note:String:10"}, index("BId", 1));
    Insert("b", {{I(1), I(100), S("b1")},
                 {I(1), I(101), S("b1x")},
                 {I(3), I(300), kNull},
                 {kNull, I(400), S("bn")},
                 {I(5), I(500), S("b5")}});
    MakeTable("c", {"Id:Integer", "Z:String:10"}, index("CId", 1));
    Insert("c", {{I(100), S("c100")}, {I(300), S("c300")}, {I(999), S("c999")}});
  }
};

struct TJoinCase {
  std::string statement;
  std::vector<std::string> lines;
  // Whether the order of the lines is part of the answer.
  bool ordered = false;
};

TEST_P(JoinTest, EveryJoinKindGivesTheHandCheckedRows) {
  const std::vector<TJoinCase> cases = {
      // Inner links: NULL keys never join, whichever side is written first.
      {"SELECT a.Name, b.Y FROM a, b WHERE a.Id = b.Id", {"one|100", "one|101", "three|300"}},
      {"SELECT a.Name, b.Y FROM a INNER JOIN b ON a.Id = b.Id", {"one|100", "one|101", "three|300"}},
      {"SELECT a.Name, b.Y FROM b JOIN a ON b.Id = a.Id", {"one|100", "one|101", "three|300"}},
      {"SELECT a.Name, b.Y FROM a, b WHERE b.Id = a.Id AND b.Y > 100", {"one|101", "three|300"}},
      {"SELECT a.Name, b.Y FROM a, b WHERE a.Id > b.Id", {"two|100", "two|101", "three|100", "three|101"}},
      {"SELECT a.Name, b.Y FROM a JOIN b ON a.Id = b.Id AND a.X * 10 < b.Y", {"one|101"}},
      {"SELECT a.Name, b.Y FROM a, b WHERE a.Id = b.Id AND a.Name = 'nobody'", {}},
      // Left outer: every row of a, NULLs where b has no row; ON conditions on a only
      // decide which rows join.
      {"SELECT a.Name, b.Y FROM a LEFT OUTER JOIN b ON a.Id = b.Id",
       {"one|100", "one|101", "two|NULL", "three|300", "four|NULL"}},
      {"SELECT a.Name, b.Y FROM a LEFT JOIN b ON a.Id = b.Id AND a.X > 5",
       {"one|100", "one|101", "two|NULL", "three|NULL", "four|NULL"}},
      {"SELECT a.Name, b.Y FROM a LEFT JOIN b ON a.Id = b.Id AND b.Y >= 101",
       {"one|101", "two|NULL", "three|300", "four|NULL"}},
      {"SELECT b.Note, a.Name FROM b LEFT JOIN a ON b.Id = a.Id",
       {"b1|one", "b1x|one", "NULL|three", "bn|NULL", "b5|NULL"}},
      // WHERE on the outer-joined table: a scan condition over the joined rows.
      {"SELECT a.Name FROM a LEFT JOIN b ON a.Id = b.Id WHERE b.Y IS NULL", {"two", "four"}},
      {"SELECT a.Name, b.Y FROM a LEFT JOIN b ON a.Id = b.Id WHERE b.Y > 100 OR a.X = 20", {"one|101", "two|NULL", "three|300"}},
      {"SELECT a.Name, b.Y FROM a LEFT JOIN b ON a.Id = b.Id WHERE a.X >= 20", {"two|NULL", "four|NULL"}},
      // Right outer: every row of b.
      {"SELECT a.Name, b.Y FROM a RIGHT OUTER JOIN b ON a.Id = b.Id",
       {"one|100", "one|101", "three|300", "NULL|400", "NULL|500"}},
      {"SELECT a.Name, b.Y FROM a RIGHT JOIN b ON a.Id = b.Id AND b.Y > 100",
       {"NULL|100", "one|101", "three|300", "NULL|400", "NULL|500"}},
      // Three tables.
      {"SELECT a.Name, b.Y, c.Z FROM a, b, c WHERE a.Id = b.Id AND b.Y = c.Id", {"one|100|c100", "three|300|c300"}},
      {"SELECT a.Name, c.Z FROM c JOIN b ON c.Id = b.Y JOIN a ON b.Id = a.Id", {"one|c100", "three|c300"}},
      {"SELECT a.Name, b.Y, c.Z FROM a LEFT JOIN b ON a.Id = b.Id LEFT JOIN c ON b.Y = c.Id",
       {"one|100|c100", "one|101|NULL", "two|NULL|NULL", "three|300|c300", "four|NULL|NULL"}},
      {"SELECT a.Name, c.Z FROM a, b, c WHERE a.Id = b.Id AND a.X * 10 = c.Id", {"one|c100", "one|c100"}},
      // Cartesian products: every combination, the first table's rows outermost.
      {"SELECT a.Name, c.Z FROM a, c NOJOINOPTIMIZE",
       {"one|c100", "one|c300", "one|c999", "two|c100", "two|c300", "two|c999", "three|c100", "three|c300",
        "three|c999", "four|c100", "four|c300", "four|c999"},
       true},
      {"SELECT a.Name, c.Z FROM a LEFT JOIN c ON c.Id > 500", {"one|c999", "two|c999", "three|c999", "four|c999"}},
      {"SELECT c.Z, b.Y FROM c, b WHERE c.Id = 999 AND b.Y < 200", {"c999|100", "c999|101"}, true},
      // Column resolution: the first table in FROM order with the column, also when a RIGHT
      // OUTER JOIN runs the tables the other way round.
      {"SELECT Id, Y, Name FROM a, b WHERE a.Id = b.Id AND Y = 300", {"3|300|three"}},
      {"SELECT Id FROM b LEFT JOIN a ON b.Id = a.Id", {"1", "1", "3", "NULL", "5"}},
      {"SELECT Id, b.Id FROM a RIGHT JOIN b ON a.Id = b.Id", {"1|1", "1|1", "3|3", "NULL|NULL", "NULL|5"}},
      // Ordering and grouping over joined rows.
      {"SELECT a.Name, b.Y FROM a, b WHERE a.Id = b.Id ORDER BY b.Y DESC", {"three|300", "one|101", "one|100"}, true},
      {"SELECT a.Name, b.Note FROM a LEFT JOIN b ON a.Id = b.Id ORDER BY Note, Name",
       {"four|NULL", "three|NULL", "two|NULL", "one|b1", "one|b1x"}, true},
      {"SELECT a.Name, COUNT(*), COUNT(b.Y), SUM(b.Y) FROM a LEFT JOIN b ON a.Id = b.Id GROUP BY a.Name",
       {"four|1|0|NULL", "one|2|2|201", "three|1|1|300", "two|1|0|NULL"}, true},
      {"SELECT c.Z, MAX(a.X) FROM a, b, c WHERE a.Id = b.Id AND b.Y = c.Id GROUP BY c.Z ORDER BY 2 DESC",
       {"c100|10", "c300|NULL"}, true},
      {"SELECT COUNT(*) FROM a, b", {"20"}},
      {"SELECT DISTINCT a.Name FROM a, b WHERE a.Id = b.Id ORDER BY 1", {"one", "three"}, true},
      // Sub-queries and set members that join.
      {"SELECT Z FROM c WHERE Id IN (SELECT b.Y FROM a, b WHERE a.Id = b.Id)", {"c100", "c300"}},
      {"SELECT a.Name FROM a, b WHERE a.Id = b.Id AND b.Y IN (SELECT c.Id FROM c, b WHERE c.Id = b.Y)",
       {"one", "three"}},
      {"SELECT a.Name FROM a, b WHERE a.Id = b.Id UNION SELECT c.Z FROM b JOIN c ON b.Y = c.Id ORDER BY 1",
       {"c100", "c300", "one", "three"}, true},
  };
  for (const TJoinCase& test : cases) {
    if (test.ordered) {
      EXPECT_THAT(Lines(Query(test.statement)), ElementsAreArray(test.lines)) << test.statement;
    } else {
      EXPECT_THAT(Lines(Query(test.statement)), UnorderedElementsAreArray(test.lines)) << test.statement;
    }
  }
}

TEST_P(JoinTest, StarsSpanTheTablesInFromOrder) {
  const TRows all = Query("SELECT * FROM a, c WHERE a.X = 10 AND c.Id < 999");
  EXPECT_THAT(all.names, ElementsAre("Id", "X", "Name", "Id_1", "Z"));
  EXPECT_THAT(Lines(all), ElementsAre("1|10|one|100|c100", "1|10|one|300|c300"));
  const TRows one = Query("SELECT c.*, a.Name FROM a RIGHT JOIN c ON a.X * 10 = c.Id");
  EXPECT_THAT(one.names, ElementsAre("Id", "Z", "Name"));
  EXPECT_THAT(Lines(one), UnorderedElementsAreArray({"100|c100|one", "300|c300|NULL", "999|c999|NULL"}));
}

TEST_P(JoinTest, PreparedJoinRunsAgainWithNewParameters) {
  TQueryStatement statement(database_);
  statement.Prepare("SELECT a.Name, b.Y FROM a LEFT JOIN b ON a.Id = b.Id WHERE a.X < ?");
  const auto run = [&](std::int32_t bound) {
    TParameterValue value{.dataType = 6, .size = 4, .present = true, .bytes = std::vector<std::uint8_t>(4)};
    std::memcpy(value.bytes.data(), &bound, 4);
    const std::vector<TParameterValue> values = {value};
    return statement.Execute(&values).Cursor()->RecordCount();
  };
  EXPECT_EQ(run(15), 2);
  EXPECT_EQ(run(100), 4);
  EXPECT_EQ(run(0), 0);
}

TEST_P(JoinTest, JoinErrorsNameTheStatementAndPosition) {
  const std::string in = " in SELECT SQL statement @1:";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT z.* FROM a, b", "11949 Expected column name but instead found z.*" + in + "8"},
      {"SELECT a.* AS x FROM a, b", "11949 Invalid use of column correlation name x" + in + "15"},
      {"SELECT a.Name FROM a JOIN b ON a.Id = z.Id", "11949 Expected column name but instead found z.Id" + in + "39"},
      {"SELECT a.Name FROM a, b WHERE a.Id = b.Nope", "11949 Expected column name but instead found b.Nope" + in + "38"},
      {"SELECT * FROM a, b ORDER BY c.Id", "11949 Expected column name but instead found c.Id" + in + "29"},
      {"SELECT * FROM a JOIN b ON a.Name", "11949 filter expression must be a boolean expression" + in + "27"},
      {"SELECT * FROM a, b a", "11949 Duplicate table or table correlation name a" + in + "18"},
  };
  for (const auto& [statement, message] : cases) EXPECT_EQ(ErrorOf(statement), message) << statement;
}

// --- Faults the tests above once found.

// The rows a statement gives when a plan is asked for, as "a|b" lines.
std::vector<std::string> LinesWithPlan(TDataDirectory& database, const std::string& text) {
  TQueryStatement statement(database);
  statement.Prepare(text);
  const TQueryResult result = statement.Execute(nullptr, true);
  TDataCursor& cursor = *result.Cursor();
  std::vector<std::string> lines;
  std::vector<std::uint8_t> record(cursor.RecordSize());
  cursor.First();
  for (std::uint16_t code = cursor.GetCurrentRecord(record); code == 0; code = cursor.Next(record)) {
    std::string line;
    for (const TResultColumn& column : result.Columns()) {
      line += (line.empty() ? "" : "|") + ValueText(cursor.Fields().GetField(column.cursorField, record));
    }
    lines.push_back(line);
  }
  return lines;
}

// SELECT * FROM a, c gives a's rows in the outer loop: the cost ordering leaves a cartesian
// product in its written order even when the smaller table could drive.
TEST_P(JoinTest, CartesianProductKeepsTheFirstTableOutermost) {
  EXPECT_THAT(Lines(Query("SELECT a.Name, c.Z FROM a, c")),
              ElementsAre("one|c100", "one|c300", "one|c999", "two|c100", "two|c300", "two|c999", "three|c100",
                          "three|c300", "three|c999", "four|c100", "four|c300", "four|c999"));
}

// IS NULL and IS NOT NULL are comparisons with a NULL constant: the NULL rule of links
// (a column compared with a column) leaves them alone, and the plan shows them whole.
TEST_P(JoinTest, IsNullInTheOnConditionOfAnOuterJoin) {
  EXPECT_THAT(Lines(Query("SELECT a.Name, b.Y FROM a LEFT JOIN b ON a.Id = b.Id AND b.Note IS NOT NULL")),
              UnorderedElementsAreArray({"one|100", "one|101", "two|NULL", "three|NULL", "four|NULL"}));
  EXPECT_THAT(Lines(Query("SELECT a.Name, b.Y FROM a LEFT JOIN b ON a.Id = b.Id AND b.Note IS NULL")),
              UnorderedElementsAreArray({"one|NULL", "two|NULL", "three|300", "four|NULL"}));
  EXPECT_THAT(Lines(Query("SELECT a.Name, c.Z FROM a LEFT JOIN c ON a.X IS NULL")),
              UnorderedElementsAreArray({"one|NULL", "two|NULL", "three|c100", "three|c300", "three|c999", "four|NULL"}));
  TQueryStatement statement(database_);
  statement.Prepare("SELECT * FROM a LEFT JOIN b ON a.Id = b.Id AND b.Note IS NOT NULL WHERE a.X IS NULL");
  statement.Execute(nullptr, true);
  EXPECT_THAT(statement.PlanText(), HasSubstr("\r\na.Id = b.Id AND b.Note IS NOT NULL\r\n"));
  EXPECT_THAT(statement.PlanText(), HasSubstr("\r\na.X IS NULL\r\n"));
}

// An inner join condition on a table that an earlier LEFT JOIN made outer is a scan
// condition; like a link it never matches a NULL column, so b's NULL row joins nothing.
TEST_P(JoinTest, NullKeysJoinAfterAnOuterJoin) {
  EXPECT_THAT(Lines(Query("SELECT a.Name, b.Y, a2.Name FROM a LEFT JOIN b ON a.Id = b.Id JOIN a a2 ON b.Id = a2.Id")),
              UnorderedElementsAreArray({"one|100|one", "one|101|one", "three|300|three"}));
}

// (a JOIN b) RIGHT JOIN c would make a joined pair the outer side, which nested loops over
// single tables cannot: it is refused at prepare rather than answered wrongly.
TEST_P(JoinTest, RightOuterJoinAfterAnotherJoinIsRefused) {
  EXPECT_EQ(ErrorOf("SELECT a.Name, b.Y, c.Z FROM a JOIN b ON a.Id = b.Id RIGHT JOIN c ON b.Y = c.Id"),
            "11949 A RIGHT OUTER JOIN must join a single table on its left; write it as a LEFT OUTER JOIN in SELECT "
            "SQL statement @1:65");
}

// d (two rows, read as 3 then 1) drives the join after the cost ordering: its rows come in
// its reading order, with or without a plan (writing the plan changes no cursor).
TEST_P(JoinTest, PlanLeavesTheRowsAsTheyAre) {
  MakeTable("d", {"Id:Integer"}, {{"DId", {1}}});
  Insert("d", {{I(3)}, {I(1)}});
  const std::string text = "SELECT d.Id, b.Y FROM b, d WHERE b.Id = d.Id";
  EXPECT_THAT(Lines(Query(text)), ElementsAre("3|300", "1|100", "1|101"));
  EXPECT_THAT(LinesWithPlan(database_, text), ElementsAre("3|300", "1|100", "1|101"));
}

// The plan's lines as PlanText writes them: wrapped at 80 characters, joined by CR LF.
std::string PlanBlock(const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at == 0 || at < line.size(); at += 80) block += (block.empty() ? "" : "\r\n") + line.substr(at, 80);
  }
  return block;
}

const std::string kReorder = "Optimizer will attempt to re-order the joins to a more optimal order";
const std::string kUseNoJoinOptimize =
    "Use the NOJOINOPTIMIZE clause at the end of the SQL statement to force the optimizer to leave the joins in their "
    "declared order";
const std::string kOptimal = "The joins are already in optimal order and cannot be optimized any further";
const std::string kScanned = "is UN-OPTIMIZED and will be applied to each candidate row in the result set as the result set is generated";

struct TPlanCase {
  std::string statement;
  // Consecutive lines of the plan.
  std::vector<std::string> lines;
  // Lines the plan must not have.
  std::vector<std::string> absent{};
};

class JoinPlanTest : public JoinTest {
 protected:
  std::string PlanOf(const std::string& text) {
    TQueryStatement statement(database_);
    statement.Prepare(text);
    statement.Execute(nullptr, true);
    return statement.PlanText();
  }
};

TEST_P(JoinPlanTest, ConditionsBecomeFiltersLinksOrTheScanCondition) {
  const std::vector<TPlanCase> cases = {
      // One filter on each table, the comparison of their columns a link.
      {"SELECT a.Name FROM a, b WHERE a.Id = b.Id AND a.X = 10 AND b.Y > 50",
       {"WHERE Clause Execution", "----------------------", "", "The expression:", "", "a.X = 10", "", "is UN-OPTIMIZED", "",
        "The expression:", "", "b.Y > 50", "", "is UN-OPTIMIZED", "", "Join Ordering", "-------------", "",
        "The driver table is the a table (a)", "",
        "The b table (b) is joined to the a table (a) with the INNER JOIN expression:", "", "a.Id = b.Id", "", kReorder,
        kUseNoJoinOptimize, "", "Optimized Join Ordering", "-----------------------", "", kOptimal, "", "Join Execution"}},
      {"SELECT * FROM a, b WHERE a.X = 1 AND b.Y = 2",
       {"The expression:", "", "a.X = 1", "", "is UN-OPTIMIZED", "", "The expression:", "", "b.Y = 2", "",
        "is UN-OPTIMIZED", "", "Join Ordering", "-------------", "", "The driver table is the a table (a)", "",
        "The b table (b) is joined to the a table (a) with a CARTESIAN JOIN"},
       {"Scan Expression Execution"}},
      // OR, NOT and expressions over two tables are scanned.
      {"SELECT * FROM a, b WHERE a.X = 1 OR b.Y = 2",
       {kOptimal, "", "Scan Expression Execution", "-------------------------", "", "The expression:", "",
        "a.X = 1 OR b.Y = 2", "", kScanned, "", "Join Execution"},
       {"WHERE Clause Execution"}},
      {"SELECT * FROM a, b WHERE NOT a.Id = b.Id", {"The expression:", "", "NOT a.Id = b.Id", "", kScanned}},
      {"SELECT * FROM a JOIN b ON a.Id = b.Id AND a.X + b.Y > 0",
       {"a.Id = b.Id", "", kReorder, kUseNoJoinOptimize, "", "Optimized Join Ordering", "-----------------------", "",
        kOptimal, "", "Scan Expression Execution", "-------------------------", "", "The expression:", "", "a.X + b.Y > 0"}},
      // Every ON condition of an outer join is its link; WHERE on the outer table a scan.
      {"SELECT * FROM a LEFT JOIN b ON a.Id = b.Id AND a.X > 5 WHERE b.Y > 100 AND a.X < 30",
       {"WHERE Clause Execution", "----------------------", "", "The expression:", "", "a.X < 30", "", "is UN-OPTIMIZED",
        "", "Join Ordering", "-------------", "", "The driver table is the a table (a)", "",
        "The b table (b) is joined to the a table (a) with the LEFT OUTER JOIN expression:", "", "a.Id = b.Id AND a.X > 5",
        "", kReorder, kUseNoJoinOptimize, "", "Optimized Join Ordering", "-----------------------", "", kOptimal, "",
        "Scan Expression Execution", "-------------------------", "", "The expression:", "", "b.Y > 100", "", kScanned}},
      {"SELECT * FROM a RIGHT OUTER JOIN b ON a.Id = b.Id",
       {"The driver table is the b table (b)", "",
        "The a table (a) is joined to the b table (b) with the LEFT OUTER JOIN expression:", "", "a.Id = b.Id"}},
      // The filtered table drives; NOJOINOPTIMIZE keeps the written order.
      {"SELECT a.Name FROM a, b WHERE a.Id = b.Id AND b.Y = 500",
       {kReorder, kUseNoJoinOptimize, "", "Optimized Join Ordering", "-----------------------", "",
        "The driver table is the b table (b)", "",
        "The a table (a) is joined to the b table (b) with the INNER JOIN expression:", "", "a.Id = b.Id", "",
        "Join Execution", "--------------", "", "Costs ARE NOT being taken into account when executing this join",
        "Use the JOINOPTIMIZECOSTS clause at the end of the SQL statement to force the optimizer to consider costs when "
        "optimizing this join"}},
      {"SELECT a.Name FROM a, b, c WHERE a.Id = b.Id AND b.Y = c.Id AND b.Y = 500 NOJOINOPTIMIZE",
       {"The driver table is the a table (a)", "",
        "The b table (b) is joined to the a table (a) with the INNER JOIN expression:", "", "a.Id = b.Id", "",
        "The c table (c) is joined to the b table (b) with the INNER JOIN expression:", "", "b.Y = c.Id", "",
        "The joins have not been attempted to be optimized due to the inclusion of the NOJOINOPTIMIZE clause", "",
        "Join Execution"},
       {"Optimized Join Ordering", kReorder}},
      {"SELECT a.Name FROM a, b WHERE a.Id = b.Id AND b.Y = 500 JOINOPTIMIZECOSTS",
       {"b.Y = 500", "", "is UN-OPTIMIZED and is estimated to cost "}},
      {"SELECT a.Name FROM a, b WHERE a.Id = b.Id AND b.Y = 500 JOINOPTIMIZECOSTS",
       {"Join Execution", "--------------", "", "Costs ARE being taken into account when executing this join",
        "Remove the JOINOPTIMIZECOSTS clause at the end of the SQL statement to force the optimizer to stop considering "
        "costs when optimizing this join"}},
  };
  for (const TPlanCase& test : cases) {
    const std::string plan = PlanOf(test.statement);
    EXPECT_THAT(plan, HasSubstr(PlanBlock(test.lines))) << test.statement;
    for (const std::string& line : test.absent) EXPECT_THAT(plan, Not(HasSubstr(line))) << test.statement;
  }
}

const auto kLinkMode = [](const auto& info) { return info.param ? "ByIndexRanges" : "ByPasses"; };
INSTANTIATE_TEST_SUITE_P(Links, JoinTest, ::testing::Values(false, true), kLinkMode);
// The plans are written for tables without indexes.
INSTANTIATE_TEST_SUITE_P(Links, JoinPlanTest, ::testing::Values(false), kLinkMode);

}  // namespace
}  // namespace kura::sql_test
