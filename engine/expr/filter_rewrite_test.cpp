/*
 * Checks RewriteFilter end to end. Each filter text is parsed, verified against two columns and
 * rewritten. The test then compares both the shape of the result and the rows it keeps against the
 * expected values. Kept sets name_ to the current row's Name before each evaluation, and Level
 * always reads level_.
 */
#include "engine/expr/filter_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/expr/expression_parser.h"
#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

class FilterRewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Name resolves to a string column of size 21 and Level to an integer; any other name fails to
    // resolve.
    verifier_.SetResolver([](TExpToken& column) {
      if (column.columnName == "Name") {
        column.dataType = kTypeString;
        column.size = 21;
      } else if (column.columnName == "Level") {
        column.dataType = kTypeInteger;
        column.size = 4;
      } else {
        return false;
      }
      return true;
    });
    // Every column other than Level reads name_, and an empty optional makes the value NULL.
    evaluator_.SetRowSource([this](TExpToken& column) {
      if (column.columnName == "Level") {
        PutInteger(column, level_);
      } else if (name_) {
        PutText(column, *name_);
      } else {
        PutNull(column);
      }
    });
  }

  std::unique_ptr<TExpToken> Compiled(const std::string& text, TFilterRewriteOptions options = {}) {
    parser_.Load(text);
    parser_.NextToken();
    std::unique_ptr<TExpToken> tree = parser_.ParseExpression(kFilterFlags);
    // Verification runs first, so columns carry the types the resolver gives them before the
    // rewrite looks at the tree.
    verifier_.Verify(tree, true, true);
    return RewriteFilter(*tree, evaluator_, options);
  }

  // The names among `names` (std::nullopt for NULL) for which the filter holds.
  std::vector<std::string> Kept(TExpToken& filter, const std::vector<std::optional<std::string>>& names) {
    std::vector<std::string> kept;
    for (const auto& name : names) {
      name_ = name;
      // A NULL row is recorded as "NULL" so the expected lists can name it.
      if (evaluator_.IsTrue(filter)) kept.push_back(name.value_or("NULL"));
    }
    return kept;
  }

  TEngineErrors errors_;
  TExpressionParser parser_{errors_, kErrFilterError, "filter expression"};
  TExpressionVerifier verifier_{errors_, kErrFilterError, "filter expression"};
  TExpressionEvaluator evaluator_{errors_};
  std::optional<std::string> name_;
  std::int64_t level_ = 7;
};

TEST_F(FilterRewriteTest, WildcardsAndPrefixPatternsBecomePrefixComparisons) {
  const std::vector<std::optional<std::string>> names = {"Abc", "Ab", "abc", "Xb", "Abd", std::nullopt};
  struct TCase {
    const char* filter;
    bool prefix;
    std::int32_t prefixLength;
    std::vector<std::string> kept;
  };
  // Case counts under the default options, so "abc" fails = 'Ab*'. <> keeps "abc", "Xb" and, as
  // expected here, the NULL row. The LIKE 'Ab%' ESCAPE '!' case matches the same rows as LIKE
  // 'Ab%' but is expected to stay LIKE.
  const std::vector<TCase> cases = {
      {"Name = 'Ab*'", true, 2, {"Abc", "Ab", "Abd"}},
      {"Name <> 'Ab*'", true, 2, {"abc", "Xb", "NULL"}},
      {"Name LIKE 'Ab%'", true, 2, {"Abc", "Ab", "Abd"}},
      {"Name NOT LIKE 'Ab%'", true, 2, {"abc", "Xb", "NULL"}},
      // Any other wildcard is no prefix: a substring search, one character, an escape, no text at all.
      {"Name LIKE '%b%'", false, 0, {"Abc", "Ab", "abc", "Xb", "Abd"}},
      {"Name LIKE 'A_c%'", false, 0, {"Abc"}},
      {"Name LIKE 'Ab%' ESCAPE '!'", false, 0, {"Abc", "Ab", "Abd"}},
      {"Name LIKE 'A%c'", false, 0, {"Abc"}},
      {"Name LIKE '%'", false, 0, {"Abc", "Ab", "abc", "Xb", "Abd"}},
      {"Name = 'Ab'", false, 0, {"Ab"}},
  };
  for (const TCase& c : cases) {
    const auto filter = Compiled(c.filter);
    // Nodes that are not rewritten are expected to keep prefixLength 0.
    EXPECT_EQ(filter->kind == TNodeKind::nkPrefixCompare, c.prefix) << c.filter;
    EXPECT_EQ(filter->prefixLength, c.prefixLength) << c.filter;
    EXPECT_EQ(Kept(*filter, names), c.kept) << c.filter;
  }

  // Without partial comparison "*" is a character like any other.
  const auto exact = Compiled("Name = 'Ab*'", {.partialCompare = false});
  // With the option off, the "*" stays in the text and the comparison stays binary.
  EXPECT_EQ(exact->kind, TNodeKind::nkBinary);
  EXPECT_EQ(Kept(*exact, {"Ab*", "Abc"}), std::vector<std::string>{"Ab*"});

  // "*" alone: everything begins with nothing.
  EXPECT_EQ(Kept(*Compiled("Name = '*'"), names).size(), names.size());
  EXPECT_TRUE(Kept(*Compiled("Name <> '*'"), names).empty());
}

TEST_F(FilterRewriteTest, CaseInsensitiveFiltersCompareWholeTextsWithoutCase) {
  // Without "*" the whole text is compared, ignoring only case, so "abcd" and "ab" fail.
  const auto filter = Compiled("Name = 'abc'", {.caseInsensitive = true});
  EXPECT_EQ(filter->kind, TNodeKind::nkPrefixCompare);
  EXPECT_EQ(Kept(*filter, {"Abc", "ABC", "abcd", "ab", std::nullopt}), (std::vector<std::string>{"Abc", "ABC"}));
  // With "*" only the first two characters are compared, ignoring case, so "ABD" passes and "xab"
  // does not.
  const auto beginning = Compiled("Name = 'ab*'", {.caseInsensitive = true});
  EXPECT_EQ(Kept(*beginning, {"Abc", "ABD", "xab"}), (std::vector<std::string>{"Abc", "ABD"}));
}

TEST_F(FilterRewriteTest, ConstantPartsAreComputedOnceAndCaseFunctionsKept) {
  // 2 + 3 folds to 5 and UPPER('ab') + 'C' folds to 'ABC'. Name = 'ABC' then stays binary under
  // the default options, so "abc" is dropped.
  const auto folded = Compiled("Level > 2 + 3 AND Name = UPPER('ab') + 'C'");
  const TExpToken& five = *folded->left->right;
  EXPECT_EQ(five.kind, TNodeKind::nkConstant);
  EXPECT_EQ(IntegerOf(five), 5);
  EXPECT_EQ(folded->right->right->kind, TNodeKind::nkConstant);
  EXPECT_EQ(folded->right->right->StringValue(), "ABC");
  EXPECT_EQ(Kept(*folded, {"ABC", "abc"}), std::vector<std::string>{"ABC"});

  // UPPER('abc') stays a function because both sides are UPPER. sameCase is set because the left
  // UPPER wraps a column.
  const auto sameCase = Compiled("UPPER(Name) = UPPER('abc')");
  EXPECT_TRUE(sameCase->sameCase);
  EXPECT_EQ(sameCase->right->op, TExpOperator::eoUpper);
  EXPECT_EQ(Kept(*sameCase, {"aBc", "abd"}), std::vector<std::string>{"aBc"});
  // Here the left UPPER wraps a constant, so sameCase stays false.
  EXPECT_FALSE(Compiled("UPPER('x') = UPPER(Name)")->sameCase);

  // RAND gives a new value per record, and the filter itself stays as written.
  const auto random = Compiled("Level < RAND(100)");
  EXPECT_EQ(random->right->kind, TNodeKind::nkFunction);
  // The whole tree is fixed and becomes a constant root, which every row passes, NULL included.
  const auto everything = Compiled("1 = 1");
  EXPECT_EQ(everything->kind, TNodeKind::nkConstant);
  EXPECT_EQ(Kept(*everything, {"x", std::nullopt}).size(), 2u);
}

}  // namespace
}  // namespace kura
