#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "engine/common/engine_errors.h"
#include "engine/expr/exp_token.h"
#include "engine/expr/text_search.h"

// The evaluation of checked expression trees against the current row, as often as needed:
// every node computes its value into its own buffer, so evaluating allocates nothing for
// comparisons, arithmetic and LIKE over values that fit the buffers.
namespace kura {

// Puts the current row's value of a resolved column into the node (its value bytes in the
// node's type and the null flag). Memo columns give their text, zero-terminated.
using TRowSource = std::function<void(TExpToken& column)>;

// How TEXTSEARCH and TEXTOCCURS read the values of one column: its table's text-index
// settings and collation, and the engine's word and text filters (either may be empty;
// one that throws leaves its input as it was).
struct TTextSearchContext {
  TTextIndexSettings settings = DefaultTextIndexSettings();
  std::uint32_t localeId = 0;
  TTokenFilter tokenFilter{};
  std::function<std::string(std::string_view text)> textFilter{};
};

// What evaluation asks of its owner. Every hook may be empty.
struct TEvaluationHooks {
  // The last auto-increment value given in the named table.
  std::function<std::optional<std::int64_t>(std::string_view table)> lastAutoInc{};
  // Calls a custom function with the evaluated arguments and stores its value into
  // `call`; false when it gave none.
  std::function<bool(TExpToken& call)> callCustom{};
  // Whether the sub-query of the IN node's operand has a row whose first column equals `value`.
  std::function<bool(TExpToken& subQuery, const TExpToken& value)> subQueryContains{};
  // The full-text settings of a column's table; null for a column without a table, which
  // TEXTSEARCH finds nothing in.
  std::function<const TTextSearchContext*(const TExpToken& column)> textSearchContext{};
};

class TExpressionEvaluator {
 public:
  explicit TExpressionEvaluator(TEngineErrors& errors) : errors_(errors) {}

  void SetRowSource(TRowSource source) { rowSource_ = std::move(source); }
  void SetHooks(TEvaluationHooks hooks) { hooks_ = std::move(hooks); }
  // The collation of character comparisons, LIKE, UPPER and LOWER (0: bytes).
  void SetLocale(std::uint32_t localeId) noexcept { localeId_ = localeId; }
  std::uint32_t Locale() const noexcept { return localeId_; }

  // Requires a tree the verifier checked. Computes it bottom-up; the root's value is the
  // result. A column without a row source raises 11949.
  void Evaluate(TExpToken& root);
  // Evaluates a Boolean tree: true only for a non-NULL true value.
  bool IsTrue(TExpToken& root);

 private:
  void EvaluateBinary(TExpToken& node);
  void EvaluateArithmetic(TExpToken& node);
  void EvaluateExtended(TExpToken& node);
  void EvaluatePrefixCompare(TExpToken& node);
  // Functions (evaluator_functions.cpp).
  void EvaluateFunction(TExpToken& node);
  void EvaluateTextFunction(TExpToken& node);
  void EvaluateConditional(TExpToken& node);
  void EvaluateNumberFunction(TExpToken& node);
  void EvaluateTemporalFunction(TExpToken& node);
  void EvaluateTextSearch(TExpToken& node);

  // = and the orderings: the comparison of two evaluated operands, nullopt when one is
  // NULL (character operands count NULL as the empty text).
  std::optional<int> Compare(const TExpToken& left, const TExpToken& right) const;
  // The = rule: both NULL are equal, one NULL differs.
  bool Equal(const TExpToken& left, const TExpToken& right) const;

  TEngineErrors& errors_;
  TRowSource rowSource_;
  TEvaluationHooks hooks_;
  std::uint32_t localeId_ = 0;
};

}  // namespace kura
