/*
 * Tests the expression parser by parsing texts with ParseExpression and writing each tree out with
 * Shape as a compact string to compare. The fixture keeps two parsers that share one
 * TEngineErrors: a SQL parser with hooks and a filter parser with table names. The SQL hooks
 * provide a custom function, collect ? parameters, and stand in for sub-queries. Parse and ErrorOf
 * both call Load and then NextToken before ParseExpression, because Load reads no token. Raised
 * errors are caught as EKuraEngineError and flattened into code, message, line and column.
 */
#include "engine/expr/expression_parser.h"
#include "engine/expr/node_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// A tree written out: operators as (symbol operands), extended operators and functions
// with their code, columns by name, constants as type letter and value.
std::string Shape(const TExpToken& node) {
  // Appends "#" and the numeric TExpOperator, so the tests also pin operator codes such as
  // LIKE#28.
  const auto code = [&] { return "#" + std::to_string(static_cast<int>(node.op)); };
  // Each argument is written after a space, recursively; no arguments give an empty string, so a
  // bare function reads "PI#85[ ]".
  const auto list = [](const std::vector<std::unique_ptr<TExpToken>>& nodes) {
    std::string text;
    for (const auto& argument : nodes) text += " " + Shape(*argument);
    return text;
  };
  switch (node.kind) {
    case TNodeKind::nkUnary:
      // Keeps only the operator from the node's text: three characters for NOT, one for a sign,
      // e.g. "(- x)".
      return "(" + node.text.substr(0, node.op == TExpOperator::eoNot ? 3 : 1) + " " + Shape(*node.left) + ")";
    case TNodeKind::nkBinary:
      return "(" + node.text + " " + Shape(*node.left) + " " + Shape(*node.right) + ")";
    case TNodeKind::nkExtended:
      // An extended operator's tested operand is among its arguments, so "Name LIKE 'a'" writes
      // "(LIKE#28 Name S'a')".
      return "(" + node.text + code() + list(node.arguments) + ")";
    case TNodeKind::nkFunction:
      return node.text + code() + "[" + list(node.arguments) + " ]";
    case TNodeKind::nkColumn:
      // A qualified column writes its correlation name first, as in "Q.Name" or "T.*".
      return node.correlationName.empty() ? node.columnName : node.correlationName + "." + node.columnName;
    case TNodeKind::nkConstant:
      break;
    default:
      return "?";
  }
  // A null string constant is marked ":S", so the tests can show that the empty literal '' parses
  // as a typed null.
  if (node.isNull) return node.dataType == kTypeString ? "NULL:S" : "NULL";
  switch (node.dataType) {
    case kTypeString: return "S'" + std::string(node.StringValue()) + "'";
    case kTypeBoolean: return "B:" + std::to_string(IntegerOf(node));
    case kTypeInteger: return "I:" + std::to_string(IntegerOf(node));
    case kTypeLargeInt: return "L:" + std::to_string(IntegerOf(node));
    case kTypeFloat: {
      char text[32];
      // %g keeps six significant digits, so 12345678901234567890 reads "F:1.23457e+19".
      std::snprintf(text, sizeof text, "F:%g", DoubleOf(node));
      return text;
    }
    default: return "?";
  }
}

// Holds one parser per error code, so each test can choose between SQL and filter messages.
class ExpressionParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only these two spellings find the custom function; for any other name the hook returns null.
    sqlParser_.SetHooks({.findFunction = [this](std::string_view name) -> const TCustomFunctionDefinition* {
                           return name == "DOUBLEIT" || name == "DoubleIt" ? &doubleIt_ : nullptr;
                         },
                         .addParameter = [this](TExpToken& parameter) { parameters_.push_back(&parameter); },
                         .parseSubQuery = [](TExpressionParser& parser) {
                           // Stands in for the SQL layer: the words up to the closing bracket.
                           auto node = std::make_unique<TExpToken>();
                           // Like the real hook, this answers with a column node that stands for
                           // the whole sub-query.
                           node->kind = TNodeKind::nkColumn;
                           // The start offset is recorded so the skipped words can be cut back out
                           // of the text.
                           const std::size_t start = parser.TokenStart();
                           while (!parser.AtEnd() && !parser.TokenIsChar(')')) parser.NextToken();
                           // PreviousTokenEnd is the end of the last word before ")", so the span
                           // has no trailing blank, e.g. "SELECT x FROM T WHERE y = 1".
                           node->text = parser.TextBetween(start, parser.PreviousTokenEnd());
                           // Braces mark the sub-query in Shape's output.
                           node->columnName = "{" + node->text + "}";
                           return node;
                         }});
    // The table name set here appears in the wrapped filter error that the last error test checks.
    filterParser_.SetNames("db", "Quest");
  }

  // The tree of `text` and what follows it ("" when the text was used up).
  std::string Parse(TExpressionParser& parser, const std::string& text, TParseFlags flags) {
    // Load reads no token, so NextToken must come first to put the parser on the expression's
    // first token.
    parser.Load(text);
    parser.NextToken();
    const std::unique_ptr<TExpToken> tree = parser.ParseExpression(flags);
    // Leftover input is shown after " | ". "a = b = c" gives "(= a b) | =", because comparisons do
    // not chain and parsing stops at the second "=".
    return Shape(*tree) + (parser.AtEnd() ? "" : " | " + std::string(parser.TokenSource()));
  }

  // The message of the error that parsing `text` raises, with its code, line and column.
  std::string ErrorOf(TExpressionParser& parser, const std::string& text, TParseFlags flags,
                      std::int32_t startLine = 1, std::int32_t startColumn = 1) {
    // Any exception other than EKuraEngineError escapes and fails the test.
    try {
      parser.Load(text, startLine, startColumn);
      parser.NextToken();
      parser.ParseExpression(flags);
      // On success the tree is simply dropped.
      return "no error";
    } catch (const EKuraEngineError& error) {
      // ContextMessage already ends in " in " and the statement name; the position is the one
      // reported for the offending token.
      return std::to_string(error.EngineCode()) + " " + error.ContextMessage() + " @" +
             std::to_string(error.ContextLine()) + ":" + std::to_string(error.ContextColumn());
    }
  }

  // Both parsers report through this one error object.
  TEngineErrors errors_;
  // The tests expect code 11949 from this parser and 10051 from the filter parser.
  TExpressionParser sqlParser_{errors_, kErrSqlParse, "SQL statement"};
  TExpressionParser filterParser_{errors_, kErrFilterError, "filter expression"};
  // Two declared parameters, so "DoubleIt(1)" fails on a missing comma; the tests expect size 0
  // for its result.
  TCustomFunctionDefinition doubleIt_{.name = "DoubleIt",
                                      .resultType = kTypeFloat,
                                      .parameters = {{kTypeFloat, 0}, {kTypeInteger, 0}}};
  // Raw pointers into the parsed tree, valid only while that tree lives.
  std::vector<TExpToken*> parameters_;
};

// Checks that each node's sourceStart and sourceEnd span its own source text, spacing and brackets
// included.
TEST_F(ExpressionParserTest, EveryNodeKnowsItsTextInTheParsedText) {
  const std::string text = "a = 1 AND (b OR NOT c) AND -d BETWEEN 1 AND UPPER( e ) AND f IN (1, 2)";
  sqlParser_.Load(text);
  sqlParser_.NextToken();
  const std::unique_ptr<TExpToken> tree = sqlParser_.ParseExpression(kWhereFlags);
  std::vector<std::string> conjuncts;
  const std::function<void(const TExpToken&)> split = [&](const TExpToken& node) {
    if (node.op == TExpOperator::eoAnd) {
      split(*node.left);
      split(*node.right);
      return;
    }
    // Only top-level AND nodes are split; the AND inside BETWEEN belongs to an extended node, so
    // the BETWEEN stays one conjunct.
    conjuncts.emplace_back(sqlParser_.TextBetween(node.sourceStart, node.sourceEnd));
  };
  split(*tree);
  EXPECT_THAT(conjuncts, ::testing::ElementsAre("a = 1", "(b OR NOT c)", "-d BETWEEN 1 AND UPPER( e )", "f IN (1, 2)"));
  EXPECT_EQ(sqlParser_.TextBetween(tree->sourceStart, tree->sourceEnd), text);
}

// Run with filter flags, so only the extended operators are admitted.
TEST_F(ExpressionParserTest, PrecedenceAssociativityAndConstants) {
  struct TCase {
    const char* text;
    const char* shape;
  };
  // "|" alone is no operator, so parsing stops there, while two bars count even with a comment
  // between them. 2147483648 no longer fits 32 bits and becomes a large integer. A 20-digit number
  // becomes a float. The filter parser has no hooks, so "unknown" parses as a column and stops at
  // "(".
  const TCase cases[] = {
      {"2 + 3 * 4 - 1", "(- (+ I:2 (* I:3 I:4)) I:1)"},
      {"8 / 4 / 2 MOD 3", "(MOD (/ (/ I:8 I:4) I:2) I:3)"},
      {"NOT a = 1 AND b = 2", "(AND (NOT (= a I:1)) (= b I:2))"},
      {"a OR b AND c", "(OR a (AND b c))"},
      {"a = b = c", "(= a b) | ="},
      {"-x * +2", "(* (- x) (+ I:2))"},
      {"a <> b", "(<> a b)"}, {"a >< b", "(>< a b)"}, {"a <= b", "(<= a b)"}, {"a >= b", "(>= a b)"},
      {"a < b", "(< a b)"}, {"a > b", "(> a b)"},
      {"'x' || 'y'", "(+ S'x' S'y')"},
      {"'x' | /* two bars */ | 'y'", "(+ S'x' S'y')"},
      {"'x' | 'y'", "S'x' | |"},
      {"'it''s' + ''", "(+ S'it's' NULL:S)"},
      {"#65", "S'A'"},
      {"2147483647", "I:2147483647"},
      {"2147483648", "L:2147483648"},
      {"12345678901234567890", "F:1.23457e+19"},
      {"1e3 + .5 + 2.5E-1", "(+ (+ F:1000 F:0.5) F:0.25)"},
      {"TRUE AND NOT false", "(AND B:1 (NOT B:0))"},
      {"NULL", "NULL"},
      {"[Quest Name] + \"Lev\"\"el\"", "(+ Quest Name Lev\"el)"},
      {"x IS NULL OR y IS NOT NULL", "(OR (IS x NULL) (IS NOT y NULL))"},
      {"Name LIKE 'a\\%' ESCAPE '\\'", "(LIKE#28 Name S'a\\%' S'\\')"},
      {"n NOT BETWEEN 1 AND 2 + 1", "(NOT BETWEEN#34 n I:1 (+ I:2 I:1))"},
      {"n IN (1, 2, 3) AND m NOT IN ('a')", "(AND (IN#29 n I:1 I:2 I:3) (NOT IN#36 m S'a'))"},
      {"n NOT LIKE 'x%'", "(NOT LIKE#35 n S'x%')"},
      {"Level /* a comment */ -- and another\n > 3", "(> Level I:3)"},
      {"unknown(1)", "unknown | ("},
  };
  for (const TCase& c : cases) EXPECT_EQ(Parse(filterParser_, c.text, kFilterFlags), c.shape) << c.text;
}

// Covers built-in function syntax under WHERE flags, plus the aggregate and star forms.
TEST_F(ExpressionParserTest, FunctionForms) {
  struct TCase {
    const char* text;
    const char* shape;
  };
  // Words such as FROM, FOR, WITH, IN, TO and RANGE stand where commas could. ALLTRIM gains a
  // blank-string first argument. CAST keeps only the type's lengths as arguments. PI and RAND need
  // no brackets. CASE holds a condition list (#107) and a result list (#108): a missing ELSE adds
  // NULL, and "CASE n WHEN 1" becomes "= n 1".
  const TCase cases[] = {
      {"UPPER(a) = ucase(b)", "(= UPPER#31[ a ] ucase#31[ b ])"},
      {"SUBSTRING(s FROM 2 FOR 3) + SUBSTRING(s, 2)", "(+ SUBSTRING#38[ s I:2 I:3 ] SUBSTRING#38[ s I:2 ])"},
      {"REPLACE('a' WITH 'b' IN s)", "REPLACE#39[ S'a' S'b' s ]"},
      {"POS('a', s) + OCCURS('a' IN s)", "(+ POS#40[ S'a' s ] OCCURS#41[ S'a' s ])"},
      {"TRIM(TRAILING 'x' FROM s)", "TRIM#43[ S'x' s ]"},
      {"ALLTRIM(s)", "ALLTRIM#44[ S' ' s ]"},
      {"LEFT(s FOR 2) + RIGHT(s, 1) + REPEAT(s FOR 3)", "(+ (+ LEFT#46[ s I:2 ] RIGHT#47[ s I:1 ]) REPEAT#48[ s I:3 ])"},
      {"CONCAT(a WITH b)", "CONCAT#49[ a b ]"},
      {"CAST(x AS VARCHAR(20))", "CAST#50[ x I:20 ]"},
      {"CAST(x, DECIMAL(10, 2))", "CAST#50[ x I:10 I:2 ]"},
      {"EXTRACT(DAYOFWEEK FROM d)", "EXTRACT#55[ d ]"},
      {"DAYSFROMMSECS(n)", "DAYSFROMMSECS#62[ n ]"},
      {"IF(a LIKE 'x%' THEN 1 ELSE 2)", "IF#67[ (LIKE#28 a S'x%') I:1 I:2 ]"},
      {"IFNULL(a, 1, 2) + COALESCE(a, b, 3)", "(+ IFNULL#69[ a I:1 I:2 ] COALESCE#68[ a b I:3 ])"},
      {"ROUND(x TO 2) + TRUNC(x) + MOD(7, 2)", "(+ (+ ROUND#71[ x I:2 ] TRUNC#93[ x ]) MOD#72[ I:7 I:2 ])"},
      {"ATAN2(y, x) * POWER(2 TO 3)", "(* ATAN2#76[ y x ] POWER#86[ I:2 I:3 ])"},
      {"PI + PI() + RAND + RAND() + RAND(RANGE 10) + RAND(5)",
       "(+ (+ (+ (+ (+ PI#85[ ] PI#85[ ]) RAND#88[ ]) RAND#88[ ]) RAND#88[ I:10 ]) RAND#88[ I:5 ])"},
      {"CEIL(x) + FLOOR(x) + SIGN(x) + SQRT(x)", "(+ (+ (+ CEIL#77[ x ] FLOOR#82[ x ]) SIGN#89[ x ]) SQRT#91[ x ])"},
      {"TEXTSEARCH('red' IN Notes)", "TEXTSEARCH#94[ S'red' Notes ]"},
      {"LASTAUTOINC('Quest') + IDENT_CURRENT(Quest)", "(+ LASTAUTOINC#96[ S'Quest' ] IDENT_CURRENT#97[ Quest ])"},
      {"CURRENT_DATE + CURRENT_TIMESTAMP()", "(+ CURRENT_DATE#99[ ] CURRENT_TIMESTAMP#101[ ])"},
      {"NULLIF(a, 1)", "NULLIF#105[ a I:1 ]"},
      {"CASE WHEN a = 1 THEN 'x' WHEN b THEN 'y' END",
       "CASE#106[ #107[ (= a I:1) b ] #108[ S'x' S'y' NULL ] ]"},
      {"CASE n WHEN 1 THEN 'x' ELSE 'z' END", "CASE#106[ #107[ (= n I:1) ] #108[ S'x' S'z' ] ]"},
      {"DoubleIt(x + 1, 2)", "DoubleIt#98[ (+ x I:1) I:2 ]"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Parse(sqlParser_, c.text, kWhereFlags), c.shape) << c.text;

  // COUNT(*) needs both pfAggregates and pfStar, which only kSelectItemFlags supply.
  EXPECT_EQ(Parse(sqlParser_, "COUNT(*) + SUM(x)", kSelectItemFlags), "(+ COUNT#23[ * ] SUM#21[ x ])");
  EXPECT_EQ(Parse(sqlParser_, "T.*", kSelectItemFlags), "T.*");
  // A correlation.column reference is admitted by pfQualified in kJoinFlags.
  EXPECT_EQ(Parse(sqlParser_, "Q.Name = 'x'", kJoinFlags), "(= Q.Name S'x')");
}

// Checks the result type and size that parsing alone assigns.
TEST_F(ExpressionParserTest, TypesOfConstantsAndFixedResults) {
  struct TCase {
    const char* text;
    std::uint8_t type;
    std::int32_t size;
  };
  // A string's size is one more than its length ('abc' is 4, #65 is 2). Comparisons and the custom
  // function are expected to have size 0.
  const TCase cases[] = {
      {"'abc'", kTypeString, 4},     {"#65", kTypeString, 2},         {"7", kTypeInteger, 4},
      {"7000000000", kTypeLargeInt, 8}, {"7.5", kTypeFloat, 8},        {"TRUE", kTypeBoolean, 2},
      {"a = 1", kTypeBoolean, 0},    {"CURRENT_GUID", kTypeString, 39}, {"LENGTH(s)", kTypeInteger, 4},
      {"FLOOR(x)", kTypeLargeInt, 8}, {"CURRENT_TIME", kTypeTime, 4},   {"- 7.5", kTypeFloat, 8},
      {"DoubleIt(1, 2)", kTypeFloat, 0},
  };
  for (const TCase& c : cases) {
    sqlParser_.Load(c.text);
    sqlParser_.NextToken();
    const auto tree = sqlParser_.ParseExpression(kWhereFlags);
    EXPECT_EQ(tree->dataType, c.type) << c.text;
    EXPECT_EQ(tree->size, c.size) << c.text;
  }
  // IDENTITY after INTEGER sets the auto-increment subtype, not a different type.
  sqlParser_.Load("CAST(x AS INTEGER IDENTITY)");
  sqlParser_.NextToken();
  const auto cast = sqlParser_.ParseExpression(kWhereFlags);
  EXPECT_EQ(cast->dataType, kTypeInteger);
  EXPECT_EQ(cast->subtype, kSubtypeAutoInc);
}

// Checks that each message names the offending token and reports its line and column.
TEST_F(ExpressionParserTest, ErrorsNameTheTokenWithLineAndColumn) {
  struct TCase {
    const char* text;
    TParseFlags flags;
    const char* error;
  };
  // Errors point at the offending token. A missing token at the end points just past the text ("a
  // =\n  " gives 2:3). An unclosed comment, string or name points at its start. The double blank
  // comes from "found " followed by " in ".
  const TCase filter[] = {
      {"SUM(x) > 1", kFilterFlags, "10051 Invalid expression SUM found  in filter expression @1:1"},
      {"Level = ?", kFilterFlags, "10051 Invalid expression ? found  in filter expression @1:9"},
      {"T.Name = 'x'", kFilterFlags, "10051 Invalid expression . found  in filter expression @1:2"},
      {"*", kFilterFlags, "10051 Invalid expression * found  in filter expression @1:1"},
      {"a LIKE 'x'", 0, "10051 Invalid expression LIKE found  in filter expression @1:3"},
      {"a = /* never closed", kFilterFlags, "10051 Missing / in filter expression @1:5"},
      {"Name = 'abc", kFilterFlags, "10051 Missing ' in filter expression @1:8"},
      {"[Name = 1", kFilterFlags, "10051 Missing ] in filter expression @1:1"},
      {"\"Na\nme\" = 1", kFilterFlags, "10051 Missing \" in filter expression @1:1"},
      {"a = #256", kFilterFlags, "10051 Expected character constant but instead found #256 in filter expression @1:5"},
      {"a = #", kFilterFlags, "10051 Expected character constant but instead found # in filter expression @1:5"},
      {"a = 1e", kFilterFlags, "10051 Expected numeric expression but instead found 1e in filter expression @1:5"},
      {"a IS 1", kFilterFlags, "10051 Expected NULL or NOT but instead found 1 in filter expression @1:6"},
      {"a IS NOT 1", kFilterFlags, "10051 Expected NULL but instead found 1 in filter expression @1:10"},
      {"a NOT x", kFilterFlags, "10051 Expected expression but instead found x in filter expression @1:7"},
      {"a BETWEEN 1 OR 2", kFilterFlags, "10051 Expected AND but instead found OR in filter expression @1:13"},
      {"a IN (1, 2", kFilterFlags, "10051 Missing ) in filter expression @1:11"},
      {"(a = 1", kFilterFlags, "10051 Missing ) in filter expression @1:7"},
      {"a =\n  ", kFilterFlags, "10051 Missing expression in filter expression @2:3"},
      {"a = )", kFilterFlags, "10051 Expected expression but instead found ) in filter expression @1:5"},
  };
  for (const TCase& c : filter) EXPECT_EQ(ErrorOf(filterParser_, c.text, c.flags), c.error) << c.text;

  const TCase sql[] = {
      {"CAST(x AS CHAR)", kWhereFlags, "11949 Expected ( but instead found ) in SQL statement @1:15"},
      {"CAST(x AS TEXT)", kWhereFlags, "11949 Expected SQL data type but instead found TEXT in SQL statement @1:11"},
      {"CAST(x TO INTEGER)", kWhereFlags, "11949 Expected AS or , but instead found TO in SQL statement @1:8"},
      {"SUBSTRING(s 1)", kWhereFlags, "11949 Expected FROM or , but instead found 1 in SQL statement @1:13"},
      {"EXTRACT(FOO FROM d)", kWhereFlags,
       "11949 Expected YEAR, MONTH, WEEK, DAY, DAYOFWEEK, DAYOFYEAR, HOUR, MINUTE, SECOND, or MSECOND but instead "
       "found FOO in SQL statement @1:9"},
      {"TRIM('x' FROM s)", kWhereFlags,
       "11949 Expected LEADING, TRAILING, or BOTH but instead found 'x' in SQL statement @1:6"},
      {"CASE WHEN a THEN 1", kWhereFlags, "11949 Missing END in SQL statement @1:19"},
      {"CASE a THEN 1 END", kWhereFlags, "11949 Expected WHEN but instead found THEN in SQL statement @1:8"},
      {"CASE WHEN a 1 END", kWhereFlags, "11949 Expected THEN but instead found 1 in SQL statement @1:13"},
      {"DoubleIt(1)", kWhereFlags, "11949 Expected , but instead found ) in SQL statement @1:11"},
      {"DoubleIt", kWhereFlags, "11949 Missing ( in SQL statement @1:9"},
      {"MOD(7 2)", kWhereFlags, "11949 Expected , but instead found 2 in SQL statement @1:7"},
      {"T.'x' = 2", kWhereFlags, "11949 Expected identifier but instead found 'x' in SQL statement @1:3"},
      {"1 + T.*", kSelectItemFlags, "11949 Expected identifier but instead found * in SQL statement @1:7"},
      {"* + 1", kSelectItemFlags, "11949 Invalid expression * found  in SQL statement @1:1"},
      {"COUNT(*)", kWhereFlags, "11949 Invalid expression COUNT found  in SQL statement @1:1"},
      {"a IN (SELECT x FROM T)", kJoinFlags, "11949 Invalid expression SELECT found  in SQL statement @1:7"},
      {"x\n + 'a\n'", kWhereFlags, "11949 Missing ' in SQL statement @2:4"},
  };
  for (const TCase& c : sql) EXPECT_EQ(ErrorOf(sqlParser_, c.text, c.flags), c.error) << c.text;

  // Positions count from the caller's start line and column; later lines from column 1.
  EXPECT_EQ(ErrorOf(sqlParser_, "a = \n 1 +", kWhereFlags, 3, 20), "11949 Missing expression in SQL statement @4:5");
  // On the first line, offset 4 plus the start column 20 gives column 24.
  EXPECT_EQ(ErrorOf(sqlParser_, "a = )", kWhereFlags, 3, 20),
            "11949 Expected expression but instead found ) in SQL statement @3:24");

  // The filter error code carries the table and wraps the message.
  try {
    filterParser_.Load("a = ");
    filterParser_.NextToken();
    filterParser_.ParseExpression(kFilterFlags);
    // Reached only if parsing raised no error.
    FAIL();
  } catch (const EKuraEngineError& error) {
    EXPECT_STREQ(error.what(), "Kura Engine Error # 10051 Filter error for the table 'Quest' - Missing expression in "
                               "filter expression at line 1, column 5");
  }
}

// Parsing, checking and evaluating recurse over the tree: a tree too deep for the stack is
// refused where it gets too deep, and the parser is sound for the next text.
TEST_F(ExpressionParserTest, TreesTooDeepAreRefused) {
  // nested(n) wraps "1" in n pairs of brackets; chain(n) joins n ones with OR.
  const auto nested = [](int levels) { return std::string(levels, '(') + "1" + std::string(levels, ')'); };
  const auto chain = [](int terms) {
    std::string text = "1";
    for (int i = 1; i < terms; ++i) text += " OR 1";
    return text;
  };
  // At 16 per bracket, 200 levels cost 3200, below the limit of 4096.
  EXPECT_EQ(ErrorOf(sqlParser_, nested(200), kWhereFlags), "no error");
  EXPECT_EQ(ErrorOf(sqlParser_, "\n" + nested(5000), kWhereFlags),
            "11949 Expression nested too deeply in SQL statement @2:257");
  // Each OR operand costs one, so 4000 terms stay within 4096 and 5000 do not.
  EXPECT_EQ(ErrorOf(sqlParser_, chain(4000), kWhereFlags), "no error");
  EXPECT_THAT(ErrorOf(filterParser_, chain(5000), kFilterFlags),
              ::testing::StartsWith("10051 Expression nested too deeply in filter expression @1:"));
  // After the refusals, a normal parse still works: the depth counters were undone as the errors
  // unwound.
  EXPECT_EQ(Parse(sqlParser_, "(1 + 2) * 3", kWhereFlags), "(* (+ I:1 I:2) I:3)");
}

// Covers parameters, sub-queries, and the scanner used on its own.
TEST_F(ExpressionParserTest, ParametersSubQueriesAndTokenTexts) {
  sqlParser_.Load("a = ? AND b IN (SELECT x FROM T WHERE y = 1) AND c NOT IN (SELECT z FROM U)");
  sqlParser_.NextToken();
  const auto tree = sqlParser_.ParseExpression(kWhereFlags);
  // The ? parameter appears as a NULL constant. IN with a sub-query has its own codes, 30 and 37,
  // apart from the list forms 29 and 36.
  EXPECT_EQ(Shape(*tree),
            "(AND (AND (= a NULL) (IN#30 b {SELECT x FROM T WHERE y = 1})) (NOT IN#37 c {SELECT z FROM U}))");
  ASSERT_EQ(parameters_.size(), 1u);
  // The hook received the very node that sits at the right of "a = ?" in the tree.
  EXPECT_EQ(parameters_[0], tree->left->left->right.get());

  // The statement parser reads words with the same scanner.
  sqlParser_.Load("select 'it''s' [a''b] \"c\"\"d\" #7 Quest_1$@");
  const std::vector<std::pair<int, std::string>> expected = {
      {kTokenIdentifier, "select"}, {kTokenString, "it's"}, {kTokenBracketedName, "a'b"},
      {kTokenQuotedName, "c\"d"},   {kTokenCharacterCode, "#7"}, {kTokenIdentifier, "Quest_1$@"}};
  for (const auto& [type, text] : expected) {
    EXPECT_EQ(sqlParser_.NextToken(), type);
    EXPECT_EQ(sqlParser_.TokenText(), text);
  }
  EXPECT_EQ(sqlParser_.NextToken(), kTokenEnd);

  // TokenIs ignores case, and RequireWord moves to the following token, ";".
  sqlParser_.Load("Select;");
  sqlParser_.NextToken();
  EXPECT_TRUE(sqlParser_.TokenIs("SELECT"));
  sqlParser_.RequireWord("select");
  EXPECT_TRUE(sqlParser_.TokenIsChar(';'));

  // A type name the caller may do without.
  TExpToken column;
  // With mayFail an unknown word answers false and leaves the current token in place.
  sqlParser_.Load("NOTATYPE");
  sqlParser_.NextToken();
  EXPECT_FALSE(sqlParser_.ParseDataType(column, 0, true));
  EXPECT_TRUE(sqlParser_.TokenIs("NOTATYPE"));
  // MEMO maps to a blob with the memo subtype.
  sqlParser_.Load("MEMO");
  sqlParser_.NextToken();
  EXPECT_TRUE(sqlParser_.ParseDataType(column, 0, true));
  EXPECT_EQ(column.dataType, kTypeBlob);
  EXPECT_EQ(column.subtype, kSubtypeMemo);
}

// Clone copies deeply: the copy matches in shape but shares no child nodes.
TEST_F(ExpressionParserTest, NodesCopyAndCompare) {
  sqlParser_.Load("UPPER(Name) = 'AB' AND n + 1 > 2");
  sqlParser_.NextToken();
  const auto tree = sqlParser_.ParseExpression(kWhereFlags);
  const auto copy = tree->Clone();
  EXPECT_EQ(Shape(*copy), Shape(*tree));
  EXPECT_NE(copy->left.get(), tree->left.get());
  EXPECT_TRUE(copy->SameAs(*tree));
  // Column names compare without case; constants by value.
  copy->left->left->arguments[0]->columnName = "NAME";
  // Column names compare without case, so renaming to "NAME" still matches.
  EXPECT_TRUE(copy->left->left->SameAs(*tree->left->left));
  copy->left->right->SetStringValue("AC");
  EXPECT_FALSE(copy->left->right->SameAs(*tree->left->right));

  // A fresh node starts at the minimum value capacity. A request of 20 still reads back as that
  // minimum, while 5000 is taken exactly.
  TExpToken node;
  EXPECT_EQ(node.ValueCapacity(), TExpToken::kMinValueCapacity);
  node.SetValueCapacity(20);
  EXPECT_EQ(node.ValueCapacity(), TExpToken::kMinValueCapacity);
  node.SetValueCapacity(5000);
  EXPECT_EQ(node.ValueCapacity(), 5000u);
}

}  // namespace
}  // namespace kura
