/*
 * Tests the verifier through the parser: a fixture resolver types columns from a fixed name table,
 * expressions are parsed with WHERE or select-item flags, and each case compares the root's
 * type/subtype/size/scale string or the formatted error, message plus @line:column. Other tests
 * inspect the TRUE rewriting of conditions, hand-built trees that lack operands, and how the
 * allowUntyped flag treats a parameter.
 */
#include "engine/expr/expression_verifier.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/common/engine_error_codes.h"
#include "engine/expr/expression_parser.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// Only Amount sets a scale; every other column keeps the default 0.
struct TColumnType {
  std::uint8_t type;
  std::uint8_t subtype;
  std::int32_t size;
  std::uint8_t scale = 0;
};

// The columns the tests' resolver knows, by name.
const std::map<std::string, TColumnType, std::less<>> kColumns = {
    {"Name", {kTypeString, kSubtypeNone, 21}},       {"Code", {kTypeString, kSubtypeFixedChar, 6}},
    {"Level", {kTypeInteger, kSubtypeNone, 4}},      {"Serial", {kTypeInteger, kSubtypeAutoInc, 4}},
    {"Small", {kTypeSmallInt, kSubtypeNone, 2}},     {"W", {kTypeWord, kSubtypeNone, 2}},
    {"Big", {kTypeLargeInt, kSubtypeNone, 8}},       {"Ratio", {kTypeFloat, kSubtypeNone, 8}},
    {"Price", {kTypeFloat, kSubtypeCurrency, 8}},    {"Amount", {kTypeBcd, kSubtypeNone, 34, 2}},
    {"Day", {kTypeDate, kSubtypeNone, 4}},           {"At", {kTypeTime, kSubtypeNone, 4}},
    {"Stamp", {kTypeTimestamp, kSubtypeNone, 8}},    {"Flag", {kTypeBoolean, kSubtypeNone, 2}},
    {"Notes", {kTypeBlob, kSubtypeMemo, 8}},         {"Pic", {kTypeBlob, kSubtypeGraphic, 8}},
    {"Raw", {kTypeBytes, kSubtypeNone, 8}},          {"Data", {kTypeBlob, kSubtypeNone, 8}},
};

class ExpressionVerifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unknown names return false, which the verifier reports as "Expected column name"; the source
    // field is set to 1 for every known column.
    verifier_.SetResolver([](TExpToken& column) {
      const auto found = kColumns.find(column.columnName);
      if (found == kColumns.end()) return false;
      column.dataType = found->second.type;
      column.subtype = found->second.subtype;
      column.size = found->second.size;
      column.scale = found->second.scale;
      column.sourceField = 1;
      return true;
    });
  }

  // The checked tree of `text`, or the error it raises (message @line:column).
  std::unique_ptr<TExpToken> Checked(const std::string& text, bool requireBoolean, std::string& error) {
    try {
      // The parser needs NextToken after Load so that a current token exists before
      // ParseExpression.
      parser_.Load(text);
      parser_.NextToken();
      std::unique_ptr<TExpToken> tree = parser_.ParseExpression(kWhereFlags);
      // Untyped operands are always allowed here, so NULL and ? pass every type test in these
      // cases.
      verifier_.Verify(tree, requireBoolean, true);
      return tree;
    } catch (const EKuraEngineError& raised) {
      // Only engine errors are caught; any other exception fails the test.
      error = raised.ContextMessage() + " @" + std::to_string(raised.ContextLine()) + ":" +
              std::to_string(raised.ContextColumn());
      return nullptr;
    }
  }

  // "type/subtype/size/scale" of the checked root, or its error.
  std::string TypeOf(const std::string& text) {
    std::string error;
    // Without requireBoolean there is no rewriting and no Boolean root is required, so plain
    // values such as Name + Code can be typed.
    const auto tree = Checked(text, false, error);
    if (!tree) return error;
    return std::to_string(tree->dataType) + "/" + std::to_string(tree->subtype) + "/" + std::to_string(tree->size) +
           "/" + std::to_string(tree->scale);
  }

  TEngineErrors errors_;
  // Parser and verifier share one error sink and code; "SQL statement" is the name that ends every
  // expected message.
  TExpressionParser parser_{errors_, kErrSqlParse, "SQL statement"};
  TExpressionVerifier verifier_{errors_, kErrSqlParse, "SQL statement"};
};

TEST_F(ExpressionVerifierTest, ResultTypesSizesAndScales) {
  struct TCase {
    const char* text;
    const char* type;  // type/subtype/size/scale
  };
  // Sizes follow JoinedSize: Name (21) + Code (6) expects 20 + 5 + 1 = 26, 'abc' + '' expects 4
  // and '' + '' expects 1; Amount + Level and Level / Amount keep Amount's scale 2, and Price * 2
  // keeps the currency subtype.
  const TCase cases[] = {
      {"Name + Code", "1/0/26/0"},
      {"Name + Notes", "3/22/8/0"},
      {"Day + 1", "2/0/4/0"},
      {"1 + Day", "2/0/4/0"},
      {"At + Level", "10/0/4/0"},
      {"Stamp + 1000", "11/0/8/0"},
      {"Day - Day", "6/0/4/0"},
      {"Day - 3", "2/0/4/0"},
      {"At - At", "6/0/4/0"},
      {"Stamp - Day", "7/0/8/0"},
      {"Small + W", "6/0/4/0"},
      {"Small * Level", "6/0/4/0"},
      {"Big - Level", "18/0/8/0"},
      {"Level / 2", "7/0/8/0"},
      {"Ratio * Amount", "7/0/8/0"},
      {"Price * 2", "7/21/8/0"},
      {"Amount + Level", "8/0/34/2"},
      {"Level / Amount", "8/0/34/2"},
      {"Level MOD 3", "6/0/4/0"},
      {"Big MOD 3", "18/0/8/0"},
      {"-Amount", "8/0/34/2"},
      {"Level = 1 AND NOT Flag = TRUE", "4/0/2/0"},
      {"Day = '2009-12-31'", "4/0/2/0"},
      {"'13:05' < At", "4/0/2/0"},
      {"Name LIKE 'a%' ESCAPE '\\'", "4/0/2/0"},
      {"Level BETWEEN Small AND 7.5", "4/0/2/0"},
      {"Code IN ('a', Name)", "4/0/2/0"},
      {"Raw > 5", "4/0/2/0"},
      {"UPPER(Notes)", "3/22/8/0"},
      {"SUBSTRING(Name FROM 2 FOR 3)", "1/0/21/0"},
      {"REPLACE('a' WITH 'b' IN Code)", "1/31/6/0"},
      {"TRIM(BOTH ' ' FROM Code)", "1/31/6/0"},
      {"LEFT(Name FOR 2)", "1/0/21/0"},
      {"REPEAT(Code FOR 3)", "1/0/16/0"},
      {"REPEAT(Code FOR Level)", "1/0/6/0"},
      {"CONCAT(Name WITH Code)", "1/0/26/0"},
      {"POSITION('a' IN Name) + LENGTH(Notes)", "6/0/4/0"},
      {"EXTRACT(YEAR FROM '2010-01-05')", "6/0/4/0"},
      {"EXTRACT(HOUR FROM '13:05')", "6/0/4/0"},
      {"IF(Level > 1 THEN Name ELSE 'abc')", "1/0/21/0"},
      {"IF(Level THEN 'x' ELSE Name)", "1/0/21/0"},
      {"COALESCE(NULL, Small, Level)", "6/0/4/0"},
      {"IFNULL(Name, NULL, 'x')", "1/0/2/0"},
      {"NULLIF(Amount, 1)", "8/0/34/2"},
      {"CASE WHEN Level = 1 THEN 'a' WHEN Flag THEN Name END", "1/0/21/0"},
      {"ABS(Amount) + ROUND(Ratio TO 2) + TRUNC(Level)", "7/0/8/0"},
      {"MOD(Level, Big)", "18/0/8/0"},
      {"SQRT(Level) + ATAN2(1, 2) + PI + RAND(10)", "7/0/8/0"},
      {"FLOOR(Ratio)", "18/0/8/0"},
      {"SIGN(Ratio)", "6/0/4/0"},
      {"DAYSFROMMSECS(Big)", "6/0/4/0"},
      {"TEXTSEARCH('red' IN Notes)", "4/0/2/0"},
      {"TEXTOCCURS('red' IN Name)", "6/0/4/0"},
      {"LASTAUTOINC('Quest') + IDENT_CURRENT(Quest)", "6/0/4/0"},
      {"CURRENT_GUID", "1/0/39/0"},
      {"CAST(Level AS VARCHAR(20))", "1/0/21/0"},
      {"CAST(Level AS WIDECHAR(10))", "1/32/21/0"},
      {"CAST(Name AS GUID)", "1/50/39/0"},
      {"CAST(Ratio AS DECIMAL(10, 4))", "8/0/34/4"},
      {"CAST('2010-01-05' AS DATE)", "2/0/4/0"},
      {"CAST(Day AS TIMESTAMP)", "11/0/8/0"},
      {"CAST(Name AS BYTES(4))", "9/0/4/0"},
      {"'abc' + ''", "1/0/4/0"},
      {"'' + ''", "1/0/1/0"},
      {"REPEAT(Code FOR 1431655766)", "1/0/16777217/0"},
      {"REPEAT('' FOR 3)", "1/0/1/0"},
  };
  // The streamed text names the failing case among the many in the table.
  for (const TCase& c : cases) EXPECT_EQ(TypeOf(c.text), c.type) << c.text;
}

TEST_F(ExpressionVerifierTest, AggregatesFollowTheirArgument) {
  struct TCase {
    const char* text;
    const char* type;
  };
  const TCase cases[] = {
      {"SUM(Small)", "6/0/4/0"},   {"SUM(Level)", "18/0/8/0"}, {"RUNSUM(Amount)", "8/0/34/2"},
      {"AVG(Day)", "2/0/4/0"},     {"AVG(W)", "6/0/4/0"},      {"SUM(NULL)", "7/0/8/0"},
      {"MIN(Serial)", "6/0/4/0"},  {"MAX(Name)", "1/0/21/0"},  {"STDDEV(Level)", "7/0/8/0"},
      {"COUNT(*)", "6/0/4/0"},     {"COUNT(Notes)", "6/0/4/0"},
  };
  for (const TCase& c : cases) {
    // The parser is called directly here, so a raised error ends the test instead of being
    // formatted as in Checked.
    parser_.Load(c.text);
    parser_.NextToken();
    // Select-item flags are used so that aggregates, and COUNT(*), are accepted by the parser.
    std::unique_ptr<TExpToken> tree = parser_.ParseExpression(kSelectItemFlags);
    verifier_.Verify(tree, false, true);
    EXPECT_EQ(std::to_string(tree->dataType) + "/" + std::to_string(tree->subtype) + "/" + std::to_string(tree->size) +
                  "/" + std::to_string(tree->scale),
              c.type)
        << c.text;
  }
}

TEST_F(ExpressionVerifierTest, ConditionsStandingAloneCompareWithTrue) {
  std::string error;
  // With requireBoolean the columns Flag and Level and the NOT operand Small stand as conditions
  // and are rewritten; the comparison Level = 1 is not.
  const auto tree = Checked("Flag AND (Level OR NOT Small) AND Level = 1", true, error);
  ASSERT_TRUE(tree) << error;
  // Columns standing as conditions are compared with TRUE; the comparison is left alone.
  const TExpToken& flag = *tree->left->left;
  EXPECT_EQ(flag.op, TExpOperator::eoEqual);
  EXPECT_EQ(flag.left->columnName, "Flag");
  // The inserted TRUE constant reads as the integer 1.
  EXPECT_TRUE(flag.right->kind == TNodeKind::nkConstant && IntegerOf(*flag.right) == 1);
  const TExpToken& either = *tree->left->right;
  EXPECT_EQ(either.left->op, TExpOperator::eoEqual);
  EXPECT_EQ(either.right->op, TExpOperator::eoNot);
  // The operand of NOT was rewritten, so NOT now holds a comparison.
  EXPECT_EQ(either.right->left->op, TExpOperator::eoEqual);
  EXPECT_EQ(tree->right->right->kind, TNodeKind::nkConstant);

  // A String column is not Boolean or integer, so it is left as it is and the root test fails at
  // its position 1:1.
  EXPECT_FALSE(Checked("Name", true, error));
  EXPECT_EQ(error, "filter expression must be a boolean expression in SQL statement @1:1");
  // Without the rewriting a bare column is no condition for AND.
  EXPECT_EQ(TypeOf("Flag AND Level"), "Expected Boolean expression but instead found Level in SQL statement @1:10");
}

TEST_F(ExpressionVerifierTest, TypeErrorsListWhatTheOperandMayBe) {
  struct TCase {
    const char* text;
    const char* error;
  };
  // Each error points at the operand that failed: the right operand when its partner set excludes
  // it (Name = 1 at column 8) and the left when the operator itself excludes it (Flag < TRUE at
  // column 1).
  const TCase cases[] = {
      {"Day = '31.12.2009'", "Expected Date, Time or Timestamp expression but instead found '31.12.2009' in SQL "
                             "statement @1:7"},
      {"Name = 1", "Expected FixedChar, GUID, String or Memo expression but instead found 1 in SQL statement @1:8"},
      {"Level = 'a'", "Expected Boolean, SmallInt, Word, AutoInc, Integer, LargeInt, Currency, Float or BCD expression "
                      "but instead found 'a' in SQL statement @1:9"},
      {"Flag < TRUE", "Expected FixedChar, GUID, String, Bytes, VarBytes, SmallInt, Word, AutoInc, Integer, LargeInt, "
                      "Currency, Float, BCD, Date, Time, Timestamp, Memo or BLOB expression but instead found Flag in "
                      "SQL statement @1:1"},
      {"Data = Data", "Expected NULL expression but instead found Data in SQL statement @1:8"},
      {"Day + Day", "Expected SmallInt, Word, AutoInc, Integer or LargeInt expression but instead found Day in SQL "
                    "statement @1:7"},
      {"Level MOD Ratio", "Expected SmallInt, Word, AutoInc, Integer or LargeInt expression but instead found Ratio in "
                          "SQL statement @1:11"},
      {"-Name", "Expected SmallInt, Word, AutoInc, Integer, LargeInt, Currency, Float or BCD expression but instead "
                "found Name in SQL statement @1:2"},
      {"Level LIKE 'a%'", "Expected FixedChar, GUID, String or Memo expression but instead found Level in SQL "
                          "statement @1:1"},
      {"Missing = 1", "Expected column name but instead found Missing in SQL statement @1:1"},
      {"COALESCE(NULL, NULL)", "At least one of the COALESCE expression arguments must be a non-NULL value in SQL "
                               "statement @1:1"},
      {"CASE WHEN Flag THEN NULL END", "At least one of the CASE..THEN expression arguments must be a non-NULL value "
                                       "in SQL statement @1:1"},
      {"IF(Flag THEN Name ELSE 1)", "Expected FixedChar, GUID, String or Memo expression but instead found 1 in SQL "
                                    "statement @1:24"},
      {"CAST(Name AS VARCHAR(600))", "Length argument must be greater than 0 and less than or equal to 512 in SQL "
                                     "statement @1:22"},
      {"CAST(Name AS DECIMAL(10, 5))", "Scale argument must be an integer less than or equal to 4 but greater than or "
                                       "equal to 0 in SQL statement @1:26"},
      {"CAST(At AS DATE)", "Expected FixedChar, GUID, String, Bytes, VarBytes, Date or Timestamp expression but instead "
                           "found At in SQL statement @1:6"},
      {"EXTRACT(DAY FROM 'soon')", "Expected Date, Time or Timestamp expression but instead found 'soon' in SQL "
                                   "statement @1:18"},
      {"TEXTSEARCH('x' IN 'y')", "Expected column name but instead found 'y' in SQL statement @1:19"},
      {"COALESCE(NULL + NULL, NULL)", "At least one of the COALESCE expression arguments must be a non-NULL value in "
                                      "SQL statement @1:1"},
      {"IF(Level > 1 THEN -NULL ELSE NULL)", "At least one of the IF expression arguments must be a non-NULL value in "
                                              "SQL statement @1:1"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TypeOf(c.text), c.error) << c.text;
}

TEST_F(ExpressionVerifierTest, TreesWithoutTheirOperandsAreRefused) {
  // Trees made by hand rather than by the parser: a function or operator short of operands.
  const auto node = [](TNodeKind kind, TExpOperator op, std::string text) {
    auto made = std::make_unique<TExpToken>();
    made->kind = kind;
    made->op = op;
    made->text = std::move(text);
    return made;
  };
  std::vector<std::unique_ptr<TExpToken>> trees;
  trees.push_back(node(TNodeKind::nkFunction, TExpOperator::eoUpper, "UPPER"));
  trees.push_back(node(TNodeKind::nkFunction, TExpOperator::eoReplace, "REPLACE"));
  trees.back()->arguments.push_back(node(TNodeKind::nkConstant, TExpOperator::eoNone, "NULL"));
  trees.push_back(node(TNodeKind::nkBinary, TExpOperator::eoAdd, "+"));
  // BETWEEN with no arguments fails the test of at least two arguments.
  trees.push_back(node(TNodeKind::nkExtended, TExpOperator::eoBetween, "BETWEEN"));
  trees.push_back(node(TNodeKind::nkFunction, TExpOperator::eoCase, "CASE"));
  trees.back()->arguments.push_back(node(TNodeKind::nkFunction, TExpOperator::eoCaseWhenList, ""));
  trees.back()->arguments.push_back(node(TNodeKind::nkFunction, TExpOperator::eoCaseThenList, ""));
  for (auto& tree : trees) {
    // The text is copied so that the expected message can still be built in the catch block.
    const std::string text = tree->text;
    try {
      verifier_.Verify(tree, false, true);
      ADD_FAILURE() << text;
    } catch (const EKuraEngineError& error) {
      // The two spaces come from the trailing space of the malformed-expression message before "
      // in "; ContextMessage carries no position.
      EXPECT_EQ(error.ContextMessage(), "Invalid expression " + text + " found  in SQL statement");
    }
  }
}

TEST_F(ExpressionVerifierTest, UntypedOperandsPassOnlyWhenAllowed) {
  parser_.Load("Level = ? AND Name = NULL");
  parser_.NextToken();
  std::unique_ptr<TExpToken> tree = parser_.ParseExpression(kWhereFlags);
  // The copy is taken before the first Verify, which types and rewrites the tree in place.
  std::unique_ptr<TExpToken> copy = tree->Clone();
  verifier_.Verify(tree, true, true);
  EXPECT_EQ(tree->dataType, kTypeBoolean);
  try {
    // With untyped operands refused, ? fails against the partners of the integer Level, whose list
    // the message shows.
    verifier_.Verify(copy, true, false);
    FAIL();
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.ContextMessage(), "Expected Boolean, SmallInt, Word, AutoInc, Integer, LargeInt, Currency, Float "
                                      "or BCD expression but instead found ? in SQL statement");
  }
}

}  // namespace
}  // namespace kura
