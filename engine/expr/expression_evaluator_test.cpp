/*
 * Runs the expression evaluator end to end and checks its results. Each case text is parsed,
 * checked by the verifier against a resolver built from the fixed test row kRow, and evaluated
 * with a row source that converts that row's texts into each column node's type. The root's value
 * is then rendered as text and compared. The global operators new and delete are replaced so that
 * one test can count allocations while it filters rows. Other tests install evaluator and parser
 * hooks for custom functions, sub-queries and text search, and check both the values and the calls
 * the hooks received.
 */
#include "engine/expr/expression_evaluator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/expr/custom_function_call.h"
#include "engine/expr/expression_parser.h"
#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/expr/value_convert.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/temporal_text.h"

// Every allocation of the test program is counted while counting is on.
namespace {
// Off by default, so allocations made by the test framework are not counted; only the measured
// loop turns it on.
std::atomic<bool> gCountAllocations{false};
// The number of allocations seen while counting was on; a test resets it before it turns counting
// on.
std::atomic<int> gAllocations{0};
}  // namespace

namespace {
// Asks malloc for 1 byte when the size is 0, so a zero-size new gets a real block and is not
// mistaken for failure; the nothrow forms pass a null result straight through.
void* CountedAllocation(std::size_t size) noexcept {
  if (gCountAllocations) ++gAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
// The throwing forms of new must throw std::bad_alloc when malloc returns null, rather than return
// null.
void* CountedAllocationOrThrow(std::size_t size) {
  if (void* memory = CountedAllocation(size)) return memory;
  throw std::bad_alloc();
}
}  // namespace

// Every form of new in the program, array and nothrow forms included, goes through the counter.
void* operator new(std::size_t size) { return CountedAllocationOrThrow(size); }
void* operator new[](std::size_t size) { return CountedAllocationOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
// All deletes release with std::free, because every block came from malloc.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace kura {
namespace {

// A column of the test row: its type and a text of its value (none for NULL).
struct TRowColumn {
  // The resolver copies type, subtype, size and scale into the column node; only the value text is
  // converted at evaluation.
  std::uint8_t type;
  std::uint8_t subtype;
  std::int32_t size;
  std::uint8_t scale;
  // nullopt makes the row source put NULL into the column.
  std::optional<std::string> value;
};

// std::less<> lets find take a column name of another string type without building a std::string
// key; an unknown name fails resolution.
const std::map<std::string, TRowColumn, std::less<>> kRow = {
    {"Name", {kTypeString, kSubtypeNone, 21, 0, "Abc"}},
    {"NoName", {kTypeString, kSubtypeNone, 21, 0, std::nullopt}},
    {"Level", {kTypeInteger, kSubtypeNone, 4, 0, "7"}},
    {"Gone", {kTypeInteger, kSubtypeNone, 4, 0, std::nullopt}},
    {"Small", {kTypeSmallInt, kSubtypeNone, 2, 0, "2"}},
    {"Big", {kTypeLargeInt, kSubtypeNone, 8, 0, "5000000000"}},
    {"Ratio", {kTypeFloat, kSubtypeNone, 8, 0, "2.5"}},
    {"Amount", {kTypeBcd, kSubtypeNone, 34, 2, "12.34"}},
    {"Day", {kTypeDate, kSubtypeNone, 4, 0, "2010-01-05"}},
    {"Sunday", {kTypeDate, kSubtypeNone, 4, 0, "2010-01-03"}},
    {"At", {kTypeTime, kSubtypeNone, 4, 0, "13:05:07"}},
    {"Stamp", {kTypeTimestamp, kSubtypeNone, 8, 0, "2010-01-05 13:05"}},
    {"Flag", {kTypeBoolean, kSubtypeNone, 2, 0, "TRUE"}},
    {"Notes", {kTypeBlob, kSubtypeMemo, 8, 0, "red, RED and Red"}},
};

// The node's value as text: NULL, or its value converted to a String.
std::string Rendered(const TExpToken& node) {
  // Checked first, so the buffer of a NULL node is never read.
  if (node.isNull) return "NULL";
  // Texts and BLOBs are quoted so that a text result differs from a number, for example '7'
  // against 7.
  if (node.dataType == kTypeString || node.dataType == kTypeBlob) return "'" + std::string(node.StringValue()) + "'";
  // Zero-filled and larger than the 513-byte String target, so the converted text read as a C
  // string ends inside the buffer.
  std::uint8_t text[600] = {};
  const TValueType from{.type = node.dataType, .subtype = node.subtype, .size = node.size, .scale = node.scale};
  const TValueType to{.type = kTypeString, .size = 513};
  // Convert returns a message on failure; the message is rendered into the result, so a failing
  // case prints it through EXPECT_EQ instead of stopping the test.
  if (const auto failure = Convert(node.Value().first(static_cast<std::size_t>(node.size)), from, text, to)) {
    return "unconvertible: " + *failure;
  }
  return reinterpret_cast<const char*>(text);
}

// The parser, verifier and evaluator share errors_, and SetUp installs the resolver and row
// source, so Checked and ValueOf rely on SetUp having run.
class ExpressionEvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unknown names return false so the verifier rejects them; known ones take their type from
    // kRow.
    verifier_.SetResolver([](TExpToken& column) {
      const auto found = kRow.find(column.columnName);
      if (found == kRow.end()) return false;
      column.dataType = found->second.type;
      column.subtype = found->second.subtype;
      column.size = found->second.size;
      column.scale = found->second.scale;
      return true;
    });
    evaluator_.SetRowSource([](TExpToken& column) {
      // The result of find is used without an end check; this relies on the verifier having
      // resolved every column through the same map.
      const TRowColumn& source = kRow.find(column.columnName)->second;
      if (!source.value) {
        PutNull(column);
      } else if (source.type == kTypeBlob) {
        PutText(column, *source.value);
      } else {
        // The test row is written as text and converted like any String.
        TExpToken text;
        // Other values are written as a String and converted into the column's own buffer, so the
        // node keeps the type the resolver gave it.
        text.SetStringValue(*source.value);
        const TValueType from{.type = kTypeString, .size = text.size};
        const TValueType to{.type = column.dataType, .subtype = column.subtype, .size = column.size,
                            .scale = column.scale};
        // ASSERT_FALSE ends the row source on a failed conversion; isNull is then left unset.
        ASSERT_FALSE(Convert(text.Value().first(static_cast<std::size_t>(text.size)), from, column.Value(), to));
        // Cleared after the conversion, so the value just written counts even if the node held
        // NULL before.
        column.isNull = false;
      }
    });
  }

  // Parses with the WHERE flags; NextToken must read the first token before ParseExpression
  // starts.
  std::unique_ptr<TExpToken> Checked(const std::string& text) {
    parser_.Load(text);
    parser_.NextToken();
    std::unique_ptr<TExpToken> tree = parser_.ParseExpression(kWhereFlags);
    verifier_.Verify(tree, false, true);
    return tree;
  }

  // Evaluates a freshly checked tree once and renders its root.
  std::string ValueOf(const std::string& text) {
    const std::unique_ptr<TExpToken> tree = Checked(text);
    evaluator_.Evaluate(*tree);
    return Rendered(*tree);
  }

  // Declared first, because members are built in declaration order and the parser, verifier and
  // evaluator take it by reference.
  TEngineErrors errors_;
  TExpressionParser parser_{errors_, kErrSqlParse, "SQL statement"};
  TExpressionVerifier verifier_{errors_, kErrSqlParse, "SQL statement"};
  TExpressionEvaluator evaluator_{errors_};
  // Default text-index settings with locale 0; the text-search hook returns it only for Notes.
  TTextSearchContext textContext_;
};

struct TCase {
  // The expression text and its expected rendered value.
  const char* text;
  const char* value;
};

// Comparisons give TRUE or FALSE even on NULL: Gone = NULL is TRUE because both sides are NULL,
// and NoName < 'A' is TRUE because a NULL text counts as empty. Arithmetic with NULL, division by
// zero and overflow give NULL: Level * 1000000000 is 7000000000, which does not fit Level's 4-byte
// integer type. Stamp - Day is 13 h 5 min in ms, 46800000 + 300000 = 47100000.
TEST_F(ExpressionEvaluatorTest, OperatorsAndTheirNullRules) {
  const TCase cases[] = {
      {"Gone = NULL", "TRUE"},          {"Gone <> 1", "TRUE"},         {"NoName <> 'X'", "TRUE"},
      {"NoName = NoName", "TRUE"},      {"Gone = 1", "FALSE"},         {"Gone < 1", "FALSE"},
      {"NoName < 'A'", "TRUE"},         {"NoName > 'A'", "FALSE"},     {"NOT Gone = 1", "TRUE"},
      {"NOT NULL", "TRUE"},             {"Gone IS NULL", "TRUE"},      {"Level IS NOT NULL", "TRUE"},
      {"'abc' + NULL", "'abc'"},        {"Name + '!' + NoName", "'Abc!'"},
      {"1 + NULL", "NULL"},             {"7 / 0", "NULL"},             {"7 MOD 0", "NULL"},
      {"7 / 2", "3.5"},                 {"-7 MOD 3", "-1"},            {"Level * 3 - Small", "19"},
      {"Big * 2", "10000000000"},       {"Level * 1000000000", "NULL"}, {"Big * Big", "NULL"},
      {"Amount + 1", "13.34"},          {"Amount * 2", "24.68"},       {"-Amount", "-12.34"},
      {"Ratio * Level", "17.5"},        {"Day + 1", "2010-01-06"},     {"Day - 5", "2009-12-31"},
      {"Day - Sunday", "2"},            {"At + 1000", "13:05:08"},     {"At - At", "0"},
      {"Stamp - Day", "47100000"},      {"Stamp + 60000", "2010-01-05 13:06"},
      {"Flag = 1", "TRUE"},             {"Flag = 0", "FALSE"},         {"Day < Stamp", "TRUE"},
      {"Day = '2010-01-05'", "TRUE"},   {"Amount > 12.3", "TRUE"},     {"Big > Level", "TRUE"},
      {"Level BETWEEN 1 AND 10", "TRUE"}, {"Level NOT BETWEEN 8 AND 10", "TRUE"},
      {"Gone BETWEEN 1 AND 10", "FALSE"}, {"Level IN (1, 7)", "TRUE"}, {"Level NOT IN (1)", "TRUE"},
      {"Gone IN (1, NULL)", "TRUE"},    {"Name LIKE 'A%c'", "TRUE"},   {"Name LIKE 'a%'", "FALSE"},
      {"NoName LIKE '%'", "FALSE"},     {"NoName NOT LIKE '%'", "TRUE"},
      {"'a%' LIKE 'a\\%' ESCAPE '\\'", "TRUE"}, {"'ab' LIKE 'a\\%' ESCAPE '\\'", "FALSE"},
      {"Level > 5 AND Name = 'Abc' OR Gone = 1", "TRUE"},
      {"'abc' + ''", "'abc'"},          {"'' + Name", "'Abc'"},
      {"9223372036854775807 > -2", "TRUE"}, {"-9223372036854775807 - 1 < 1", "TRUE"},
      {"Name LIKE 'A%' ESCAPE NoName", "TRUE"},
  };
  // Streaming c.text names the failing expression.
  for (const TCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
}

// Some cases to note: SUBSTRING past the end is NULL; POSITION in a NULL text is 0; OCCURS('Red'
// IN Notes) is 1 because the match is case-sensitive under locale 0; the Sunday 2010-01-03 is day
// 7; 2010-01-01, a Friday, falls in week 53.
TEST_F(ExpressionEvaluatorTest, FunctionsWithTheirNullArguments) {
  const TCase cases[] = {
      {"UPPER(Name) + LOWER(Name)", "'ABCabc'"}, {"UPPER(NoName)", "NULL"},
      {"SUBSTRING('abcdef' FROM 0 FOR 2)", "'ab'"}, {"SUBSTRING('abc' FROM 5)", "NULL"},
      {"SUBSTRING(NoName FROM 1)", "NULL"},   {"LEFT('abc' FOR -1)", "NULL"}, {"RIGHT(Name FOR 2)", "'bc'"},
      {"REPEAT('ab' FOR 3)", "'ababab'"},      {"REPEAT(NoName FOR 3)", "NULL"},
      {"TRIM(BOTH 'xy' FROM 'xxaxx')", "'a'"}, {"TRIM(BOTH 'y' FROM 'xxaxx')", "'xxaxx'"},
      {"LTRIM('  a ') + '|'", "'a |'"},        {"RTRIM(NoName)", "NULL"},
      {"REPLACE('b' WITH 'x' IN Name)", "'Axc'"}, {"REPLACE('b' WITH 'b' IN Name)", "'Abc'"},
      {"POSITION('b' IN Name)", "2"},          {"POSITION('b' IN NoName)", "0"},
      {"OCCURS('Red' IN Notes)", "1"},         {"LENGTH(Name) + LENGTH(NoName)", "3"},
      {"CONCAT(Name WITH 'd')", "'Abcd'"},     {"UPPER(Notes)", "'RED, RED AND RED'"},
      {"CAST('abc' AS INTEGER)", "NULL"},      {"CAST('TRUE' AS BOOLEAN)", "TRUE"},
      {"CAST(Level AS VARCHAR(1))", "'7'"},    {"CAST(Day AS VARCHAR(20))", "'2010-01-05'"},
      {"CAST(Gone AS VARCHAR(5))", "NULL"},    {"CAST(Ratio AS INTEGER)", "2"},
      {"EXTRACT(DAYOFWEEK FROM Sunday)", "7"}, {"EXTRACT(WEEK FROM '2010-01-01')", "53"},
      {"EXTRACT(YEAR FROM Stamp)", "2010"},    {"EXTRACT(MINUTE FROM At)", "5"},
      {"EXTRACT(DAY FROM CAST(NULL AS DATE))", "NULL"},
      {"DAYSFROMMSECS(86400000)", "1"},       {"HOURSFROMMSECS(3600000)", "1"},
      {"YEARSFROMMSECS(Gone)", "NULL"},
      {"IF(Level > 5 THEN 'big' ELSE 'small')", "'big'"}, {"IF(Gone = 1 THEN 1 ELSE 2)", "2"},
      {"IFNULL(Gone, 1, 2)", "1"},             {"COALESCE(Gone, Small, Level)", "2"},
      {"NULLIF(1, 1)", "NULL"},                {"NULLIF(Level, 1)", "7"},
      {"CASE Level WHEN 1 THEN 'one' WHEN 7 THEN 'seven' ELSE 'other' END", "'seven'"},
      {"CASE WHEN Gone = 1 THEN 'one' END", "NULL"},
      {"ABS(-Amount)", "12.34"},               {"ABS(Small - Level)", "5"},
      {"ROUND(Ratio)", "3"},                   {"TRUNC(Ratio)", "2"},  {"ROUND(Amount TO 1)", "12.3"},
      {"ROUND(Level TO 2)", "7"},              {"MOD(Level, 4)", "3"}, {"POWER(2 TO 3)", "8"},
      {"SIGN(-Ratio)", "-1"},                  {"FLOOR(-Ratio)", "-3"}, {"CEILING(Ratio)", "3"},
      {"SQRT(Level - 3)", "2"},                {"LOG(0)", "NULL"},      {"ACOS(2)", "NULL"},
      {"ATAN2(1, 1) * 4 = PI", "TRUE"},        {"DEGREES(PI)", "180"},  {"ABS(Gone)", "NULL"},
      {"RAND(1)", "0"},                        {"CURRENT_DATE - CURRENT_DATE", "0"},
      {"LENGTH(CURRENT_GUID)", "38"},          {"CONCAT('abc' WITH '')", "'abc'"},
      {"EXTRACT(HOUR FROM CAST('10:30' AS TIMESTAMP))", "10"},
      {"EXTRACT(YEAR FROM CAST('10:30' AS TIMESTAMP))", "0"},
      {"CAST(CAST('ab' AS BYTES(2)) AS BYTES(4)) = CAST('ab' AS BYTES(4))", "TRUE"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;

  // Random values stay in their range.
  const std::unique_ptr<TExpToken> dice = Checked("RAND(6)");
  // The same tree is evaluated 50 times; each time RAND(6) must give a whole number from 0 through
  // 5, in line with RAND(1) giving only 0.
  for (int i = 0; i < 50; ++i) {
    evaluator_.Evaluate(*dice);
    EXPECT_TRUE(DoubleOf(*dice) >= 0 && DoubleOf(*dice) <= 5 && DoubleOf(*dice) == std::floor(DoubleOf(*dice)));
  }
}

// NULL arguments do not always give NULL. REPLACE with a NULL search text and CONCAT with a NULL
// part keep the other text. OCCURS in a NULL text is 0, while a NULL pattern gives NULL.
// RAND(Gone) still gives a value below 1.
TEST_F(ExpressionEvaluatorTest, EveryFunctionTakesANullArgument) {
  const TCase cases[] = {
      {"LOWER(NoName)", "NULL"},                     {"REPLACE('a' WITH 'b' IN NoName)", "NULL"},
      {"REPLACE(NoName WITH 'b' IN Name)", "'Abc'"}, {"OCCURS('a' IN NoName)", "0"},
      {"OCCURS(NoName IN Name)", "NULL"},            {"LEFT(NoName FOR 2)", "NULL"},
      {"RIGHT(Name FOR Gone)", "NULL"},              {"CONCAT(NoName WITH 'x')", "'x'"},
      {"TRIM(LEADING NoName FROM Name)", "'Abc'"},   {"ALLTRIM(NoName)", "NULL"},
      {"SUBSTRING(Name FROM Gone)", "NULL"},          {"SUBSTRING(Name FROM 1 FOR Gone)", "NULL"},
      {"EXTRACT(WEEK FROM CAST(NoName AS DATE))", "NULL"}, {"MSECSFROMMSECS(Gone)", "NULL"},
      {"IF(Gone = NULL THEN 'n' ELSE 'v')", "'n'"},  {"IF(Gone > 1 THEN 'n' ELSE NoName)", "NULL"},
      {"COALESCE(Gone, NULL)", "NULL"},              {"NULLIF(Gone, 1)", "NULL"},
      {"NULLIF(Gone, Gone)", "NULL"},                {"CASE Gone WHEN 1 THEN 'a' ELSE 'b' END", "'b'"},
      {"ROUND(Gone TO 2)", "NULL"},                  {"ROUND(Ratio TO Gone)", "NULL"},
      {"TRUNC(CAST(Gone AS FLOAT))", "NULL"},        {"MOD(Gone, 2)", "NULL"},
      {"Gone MOD 2", "NULL"},                        {"POWER(Gone TO 2)", "NULL"},
      {"ATAN2(1, Gone)", "NULL"},                    {"SQRT(Gone)", "NULL"},
      {"EXP(Gone) + COS(Gone) + SIN(Gone) + TAN(Gone)", "NULL"},
      {"FLOOR(Gone)", "NULL"},                       {"CEILING(Gone)", "NULL"},
      {"SIGN(Gone)", "NULL"},                        {"DEGREES(Gone) + RADIANS(Gone)", "NULL"},
      {"LOG10(Gone) + ASIN(Gone) + ATAN(Gone) + COT(Gone)", "NULL"},
      {"RAND(Gone) < 1", "TRUE"},                    {"-Gone", "NULL"},
      {"CAST(NULL AS INTEGER)", "NULL"},             {"UPPER(NoName) = NULL", "TRUE"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
}

// Parsed with the select-item flags so aggregates are allowed. Over the one current row, COUNT
// gives 1 for a non-NULL argument and NULL otherwise, and SUM, MAX and AVG give their argument.
TEST_F(ExpressionEvaluatorTest, AggregatesInARowGiveTheirArgumentOrWhetherItCounts) {
  const TCase cases[] = {{"COUNT(Name)", "1"}, {"COUNT(NoName)", "NULL"}, {"COUNT(*)", "1"},
                         {"SUM(Small)", "2"},  {"MAX(Name)", "'Abc'"},   {"AVG(Gone)", "NULL"}};
  for (const TCase& c : cases) {
    parser_.Load(c.text);
    parser_.NextToken();
    std::unique_ptr<TExpToken> tree = parser_.ParseExpression(kSelectItemFlags);
    verifier_.Verify(tree, false, true);
    evaluator_.Evaluate(*tree);
    EXPECT_EQ(Rendered(*tree), c.value) << c.text;
  }
}

// The trees are built before counting starts, so only evaluation is measured.
TEST_F(ExpressionEvaluatorTest, ComparingAColumnWithAConstantAllocatesNothing) {
  // A row source as a cursor's: values written into the column nodes' own buffers.
  std::int64_t level = 0;
  // Level is captured by reference, so each pass reads the current loop value; PutInteger and
  // PutText write into the nodes' own buffers.
  evaluator_.SetRowSource([&](TExpToken& column) {
    if (column.columnName == "Level") {
      PutInteger(column, level);
    } else {
      // Name alternates with parity: 'Abc' for even levels and 'Xyz' for odd ones.
      PutText(column, level % 2 == 0 ? std::string_view("Abc") : std::string_view("Xyz"));
    }
  });
  const std::unique_ptr<TExpToken> filters[] = {
      Checked("Name = 'Abc'"), Checked("Name LIKE 'A%c'"), Checked("Level > 5 AND Name <> 'x' OR Level IN (1, 2)"),
      Checked("Name + 'd' = 'Abcd'"), Checked("Level BETWEEN 3 AND 10")};
  int kept = 0;
  // Reset before counting is turned on, so nothing from setup is included.
  gAllocations = 0;
  gCountAllocations = true;
  for (level = 0; level < 100; ++level) {
    for (const auto& filter : filters) kept += evaluator_.IsTrue(*filter) ? 1 : 0;
  }
  gCountAllocations = false;
  EXPECT_EQ(gAllocations, 0);
  // Over levels 0 to 99: Name = 'Abc' and the LIKE match the 50 even levels. Levels 6 to 99 (94)
  // pass Level > 5, because neither text equals 'x', and levels 1 and 2 add 2, for 96. The
  // concatenation matches 50 levels and BETWEEN 3 AND 10 keeps 8.
  EXPECT_EQ(kept, 50 + 50 + 96 + 50 + 8);
}

TEST_F(ExpressionEvaluatorTest, HooksAndMissingRowSources) {
  std::vector<std::string> calls;
  // Only table Quest has a last auto-increment (41); any other table gets nullopt and gives NULL.
  evaluator_.SetHooks({.lastAutoInc = [](std::string_view table) -> std::optional<std::int64_t> {
                         return table == "Quest" ? std::optional<std::int64_t>(41) : std::nullopt;
                       },
                       .callCustom = [&](TExpToken& call) {
                         // Records the call's text. A String call gets "hello"; any other call
                         // gets twice its first argument, so Twice(Ratio) + 1 = 2.5 * 2 + 1 = 6.
                         calls.push_back(call.text);
                         if (call.dataType == kTypeString) {
                           PutText(call, "hello");
                         } else {
                           PutDouble(call, DoubleOf(*call.arguments[0]) * 2);
                         }
                         return true;
                       },
                       .subQueryContains = [](TExpToken&, const TExpToken& value) { return IntegerOf(value) == 7; },
                       .textSearchContext = [this](const TExpToken& column) -> const TTextSearchContext* {
                         // Only Notes has a text context; any other column gets null, and
                         // TEXTSEARCH then finds nothing in it.
                         return column.columnName == "Notes" ? &textContext_ : nullptr;
                       }});
  TCustomFunctionDefinition twice{.name = "Twice", .resultType = kTypeFloat, .parameters = {{kTypeFloat, 0}}};
  TCustomFunctionDefinition greeting{.name = "Greeting", .resultType = kTypeString};
  parser_.SetHooks({.findFunction = [&](std::string_view name) -> const TCustomFunctionDefinition* {
                      if (name == "Greeting") return &greeting;
                      return name == "Twice" ? &twice : nullptr;
                    },
                    .parseSubQuery = [](TExpressionParser& parser) {
                      // Returns a Level column node as the sub-query after reading tokens up to
                      // the closing parenthesis, which it leaves for the parser.
                      auto node = std::make_unique<TExpToken>();
                      node->kind = TNodeKind::nkColumn;
                      node->columnName = "Level";
                      while (!parser.TokenIsChar(')')) parser.NextToken();
                      return node;
                    }});
  const TCase cases[] = {
      {"LASTAUTOINC('Quest')", "41"},        {"IDENT_CURRENT(Other)", "NULL"},
      {"Twice(Ratio) + 1", "6"},             {"Greeting() + '!'", "'hello!'"},
      {"Level IN (SELECT x FROM T)", "TRUE"},
      {"Small NOT IN (SELECT x FROM T)", "TRUE"}, {"TEXTSEARCH('red' IN Notes)", "TRUE"},
      {"TEXTOCCURS('red' IN Notes)", "3"},   {"TEXTSEARCH('the red dragon' IN Notes)", "FALSE"},
      {"TEXTSEARCH('the red and' IN Notes)", "TRUE"}, {"TEXTOCCURS('re*' IN Notes)", "3"},
      // A column without a table to search finds nothing.
      {"TEXTSEARCH('red' IN Name)", "FALSE"}, {"TEXTOCCURS('abc' IN Name)", "0"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
  // Each custom function was called exactly once, in the order of the cases.
  EXPECT_EQ(calls, (std::vector<std::string>{"Twice", "Greeting"}));

  const std::unique_ptr<TExpToken> tree = Checked("Level = 1");
  // This evaluator has no row source, so reaching the Level column throws.
  TExpressionEvaluator bare(errors_);
  try {
    bare.Evaluate(*tree);
    // FAIL() is reached only if Evaluate returns without throwing.
    FAIL();
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), kErrSqlParse);
    EXPECT_EQ(error.ContextMessage(), "Internal error: Column \"Level\" specified illegally");
  }
}

// The value a custom function's handler received, as text.
std::string Shown(const TFieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return "'" + *text + "'";
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* number = std::get_if<double>(&value)) return "F" + std::to_string(*number);
  if (std::holds_alternative<TTimestampValue>(value)) return "timestamp";
  return std::holds_alternative<std::monostate>(value) ? "NULL" : "other";
}

// Each handler call goes through CallCustomFunction with table Quest. The handler receives the
// upper-cased name. An expression argument is named Param_1, and a column argument is named from
// the table, the column and the position. Arguments are converted to the parameter type, and
// results to the declared result type.
TEST_F(ExpressionEvaluatorTest, CustomFunctionsTakeTheirParameterTypesAndGiveTheirResultType) {
  TCustomFunctions functions;
  functions.Define({
      {.name = "Echo", .resultType = kTypeString, .parameters = {{kTypeString, kSubtypeNone}}},
      {.name = "Pad", .resultType = kTypeString, .parameters = {{kTypeString, kSubtypeFixedChar}}},
      {.name = "Half", .resultType = kTypeInteger, .parameters = {{kTypeFloat, kSubtypeNone}}},
      {.name = "DayOf", .resultType = kTypeDate, .parameters = {{kTypeTimestamp, kSubtypeNone}}},
      {.name = "Memo", .resultType = kTypeBlob, .resultSubtype = kSubtypeMemo, .parameters = {{kTypeInteger, 0}}},
      {.name = "Long", .resultType = kTypeString},
      {.name = "Bad", .resultType = kTypeInteger},
      {.name = "Nothing", .resultType = kTypeInteger},
      {.name = "Fails", .resultType = kTypeInteger},
  });
  // 2 bytes followed by 300 two-byte units, 602 bytes in all, which is longer than the 512-byte
  // limit on a String result.
  const std::string longText = "ab" + [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\x82\xa0";
    return text;
  }();
  std::vector<std::string> calls;
  functions.SetHandler([&](const std::string& name, const TCustomFunctionDefinition&,
                           std::span<const TCustomArgument> arguments) -> std::optional<TFieldValue> {
    std::string call = name + "(";
    for (const TCustomArgument& argument : arguments) call += argument.name + "=" + Shown(argument.value);
    calls.push_back(call + ")");
    // Half(Level + 1) receives 8.0 and returns 4.0, which the Integer result type renders as 4.
    if (name == "HALF" && std::holds_alternative<double>(arguments[0].value)) {
      return std::get<double>(arguments[0].value) / 2;
    }
    if (name == "MEMO") {
      // Memo(1) gives a text, which the BLOB result accepts. Memo(2) gives an integer, which a
      // BLOB does not take, so the result is NULL.
      if (arguments[0].value == TFieldValue{std::int64_t{1}}) return std::string("memo text");
      return std::int64_t{5};
    }
    if (name == "LONG") return longText;
    if (name == "BAD") return std::string("abc");
    if (name == "FAILS") throw std::runtime_error("the handler failed");
    if (name == "NOTHING") return std::nullopt;
    // Returns the first argument unchanged, or no value when there are no arguments; Echo and Pad
    // rely on this.
    return arguments.empty() ? std::nullopt : std::optional<TFieldValue>(arguments[0].value);
  });
  parser_.SetHooks({.findFunction = [&](std::string_view name) { return functions.Find(name); }});
  evaluator_.SetHooks({.callCustom = [&](TExpToken& call) { return CallCustomFunction(functions, call, "Quest"); }});

  struct TCustomCase {
    std::string text;
    std::string value;
    std::string call;
  };
  const TCustomCase cases[] = {
      // Texts lose their trailing blanks (fixed-width ones keep them); an empty one is NULL.
      {"Echo(Name + '  ')", "'Abc'", "ECHO(Param_1='Abc')"},
      {"Pad('ab  ')", "'ab  '", "PAD(Param_1='ab  ')"},
      {"echo('   ')", "NULL", "ECHO(Param_1=NULL)"},
      // Columns are named after their table; arguments take the parameter's type.
      {"Echo(Level)", "'7'", "ECHO(Quest_Level_1='7')"},
      {"Half(Level + 1)", "4", "HALF(Param_1=F8.000000)"},
      {"Half(Name)", "NULL", "HALF(Quest_Name_1=NULL)"},
      {"DayOf(Stamp)", "2010-01-05", "DAYOF(Quest_Stamp_1=timestamp)"},
      // Results take the declared type: a BLOB only a text, a String at most 512 bytes
      // cut on a character boundary.
      {"Memo(1)", "'memo text'", "MEMO(Param_1=1)"},
      {"Memo(2)", "NULL", "MEMO(Param_1=2)"},
      {"Long()", "'" + longText.substr(0, 512) + "'", "LONG()"},
      {"Bad()", "NULL", "BAD()"},
      {"Nothing()", "NULL", "NOTHING()"},
      {"Fails()", "NULL", "FAILS()"},
  };
  // Cleared for each case, so each case expects exactly its own single call.
  for (const TCustomCase& c : cases) {
    calls.clear();
    EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.text;
  }
  // Find matches names regardless of case and points into Definitions(): HALF is the third
  // definition, at index 2.
  EXPECT_EQ(functions.Find("HALF"), &functions.Definitions()[2]);
  // Twice was never defined here, so Find returns null.
  EXPECT_EQ(functions.Find("Twice"), nullptr);
}

}  // namespace
}  // namespace kura
