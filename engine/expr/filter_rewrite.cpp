/*
 * Builds a rewritten copy of a checked filter tree so that evaluation does less work per row.
 * RewriteFilter clones the tree and hands the clone to TFilterRewriter, which walks it from the
 * top down. A sub-tree that IsFixedTree accepts is evaluated once through the evaluator and
 * collapsed into a constant, and the walk does not descend into it. Any other node has its
 * children rewritten first and may then itself be replaced by an nkPrefixCompare node or a boolean
 * constant, or marked sameCase. The rewriter holds only the evaluator reference and its own copy
 * of the options.
 */
#include "engine/expr/filter_rewrite.h"

#include <algorithm>

#include "engine/expr/cp932_chars.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

bool IsCaseFunction(const TExpToken& node) {
  return node.kind == TNodeKind::nkFunction && (node.op == TExpOperator::eoUpper || node.op == TExpOperator::eoLower);
}

bool IsComparison(const TExpToken& node) {
  // Relies on the comparison operators lying contiguously in TExpOperator, from eoEqual to
  // eoLessEqual.
  return node.kind == TNodeKind::nkBinary && node.op >= TExpOperator::eoEqual && node.op <= TExpOperator::eoLessEqual;
}

bool IsTextConstant(const TExpToken& node) {
  // Null text constants are excluded, so a NULL operand never becomes a prefix comparison.
  return node.kind == TNodeKind::nkConstant && node.dataType == kTypeString && !node.isNull;
}

class TFilterRewriter {
 public:
  TFilterRewriter(TExpressionEvaluator& evaluator, const TFilterRewriteOptions& options)
      : evaluator_(evaluator), options_(options) {}

  void Rewrite(std::unique_ptr<TExpToken>& node, bool keepCaseFunction) {
    // The fold comes before any child is visited, so a fixed sub-tree is evaluated once as a
    // whole. keepCaseFunction stops a fixed UPPER or LOWER from folding when its parent compares
    // it with the same case function: UPPER('abc') in UPPER(Name) = UPPER('abc') stays a function.
    if (node->kind != TNodeKind::nkConstant && IsFixedTree(*node) && !(keepCaseFunction && IsCaseFunction(*node))) {
      Fold(*node);
      return;
    }
    // The case functions compared with each other stay for the same-case rule.
    const bool caseComparison = IsComparison(*node) && IsCaseFunction(*node->left) && IsCaseFunction(*node->right) &&
                                node->left->op == node->right->op;
    // Children are rewritten before the node itself, so the rewrites below see constants that have
    // already been folded. For example, Name = UPPER('ab') + 'C' reaches RewriteTextEquality with
    // a constant on the right.
    if (node->left) Rewrite(node->left, caseComparison);
    if (node->right) Rewrite(node->right, caseComparison);
    for (auto& argument : node->arguments) Rewrite(argument, false);
    if (caseComparison) {
      // The left side was visited with keepCaseFunction true, so it is still a function with its
      // argument. Only that argument decides sameCase, and the early return skips the text
      // rewrites.
      const TExpToken& operand = *node->left->arguments.front();
      node->sameCase = operand.kind == TNodeKind::nkColumn;
      return;
    }
    // Only a text constant on the right qualifies; a constant on the left leaves the comparison
    // unchanged.
    if ((node->op == TExpOperator::eoEqual || node->op == TExpOperator::eoNotEqual) && node->kind == TNodeKind::nkBinary &&
        IsTextConstant(*node->right)) {
      RewriteTextEquality(node);
    } else if (node->kind == TNodeKind::nkExtended &&
               (node->op == TExpOperator::eoLike || node->op == TExpOperator::eoNotLike)) {
      RewriteLike(node);
    }
  }

 private:
  // Computes the sub-tree and keeps only its value.
  void Fold(TExpToken& node) {
    // This must run before the children are dropped, because the value is computed from them.
    evaluator_.Evaluate(node);
    node.kind = TNodeKind::nkConstant;
    node.op = TExpOperator::eoNone;
    node.left.reset();
    node.right.reset();
    node.arguments.clear();
  }

  static std::unique_ptr<TExpToken> Truth(const TExpToken& at, bool value) {
    auto constant = std::make_unique<TExpToken>();
    constant->kind = TNodeKind::nkConstant;
    constant->text = value ? "TRUE" : "FALSE";
    constant->line = at.line;
    constant->column = at.column;
    constant->ownerQuery = at.ownerQuery;
    constant->SetBooleanValue(value);
    return constant;
  }

  void RewriteTextEquality(std::unique_ptr<TExpToken>& node) {
    const bool equal = node->op == TExpOperator::eoEqual;
    const std::string_view text = node->right->StringValue();
    // 'Ab**' counts as a wildcard only under partialCompare; otherwise "*" is an ordinary
    // character.
    const bool wildcard = options_.partialCompare && text.ends_with('*');
    // When neither option applies, the plain binary comparison is kept.
    if (!wildcard && !options_.caseInsensitive) return;
    std::size_t prefix = 0;
    if (wildcard) {
      // Strips every trailing "*", so 'Ab**' gives 'Ab'. For a text made only of "*", npos + 1
      // wraps to 0 and beginning is empty; the next check handles that case.
      const std::string_view beginning = text.substr(0, text.find_last_not_of('*') + 1);
      // "*" alone: every value begins with nothing.
      if (text.find_first_not_of('*') == std::string_view::npos) {
        // Becomes TRUE for = and FALSE for <>, so every row, including NULL, passes or fails
        // alike.
        node = Truth(*node, equal);
        return;
      }
      // Counts cp932 characters, not bytes: 'Ab' gives 2.
      prefix = Cp932CharCount(beginning);
      node->right->SetStringValue(beginning);
    }
    // The operator stays = or <>. Without a wildcard, prefixLength stays 0.
    node->kind = TNodeKind::nkPrefixCompare;
    node->prefixLength = static_cast<std::int32_t>(prefix);
    node->caseInsensitive = options_.caseInsensitive;
  }

  void RewriteLike(std::unique_ptr<TExpToken>& node) {
    // Anything other than exactly two arguments with a text-constant pattern stays a LIKE.
    if (node->arguments.size() != 2 || !IsTextConstant(*node->arguments[1])) return;
    const std::string_view pattern = node->arguments[1]->StringValue();
    const std::size_t percent = pattern.find('%');
    // Only a pattern whose one wildcard is a single "%" at its end is a prefix.
    if (pattern.find('_') != std::string_view::npos || percent == 0 || percent + 1 != pattern.size()) return;
    auto comparison = std::make_unique<TExpToken>();
    comparison->kind = TNodeKind::nkPrefixCompare;
    // NOT LIKE becomes <>.
    comparison->op = node->op == TExpOperator::eoLike ? TExpOperator::eoEqual : TExpOperator::eoNotEqual;
    comparison->text = node->text;
    comparison->line = node->line;
    comparison->column = node->column;
    comparison->ownerQuery = node->ownerQuery;
    comparison->dataType = kTypeBoolean;
    comparison->size = 2;
    const std::string_view beginning = pattern.substr(0, percent);
    comparison->prefixLength = static_cast<std::int32_t>(Cp932CharCount(beginning));
    comparison->left = std::move(node->arguments[0]);
    comparison->right = std::move(node->arguments[1]);
    // The pattern is cut to the text before "%", which is then matched as a prefix.
    comparison->right->SetStringValue(beginning);
    node = std::move(comparison);
  }

  TExpressionEvaluator& evaluator_;
  TFilterRewriteOptions options_;
};

}  // namespace

// Any column, RAND, CURRENT_GUID or IN sub-query anywhere below makes the whole tree not fixed.
bool IsFixedTree(const TExpToken& node) {
  if (node.kind == TNodeKind::nkColumn) return false;
  if (node.kind == TNodeKind::nkFunction && (node.op == TExpOperator::eoRand || node.op == TExpOperator::eoCurrentGuid)) {
    return false;
  }
  if (node.op == TExpOperator::eoInSubQuery || node.op == TExpOperator::eoNotInSubQuery) return false;
  if (node.left && !IsFixedTree(*node.left)) return false;
  if (node.right && !IsFixedTree(*node.right)) return false;
  return std::ranges::all_of(node.arguments, [](const auto& argument) { return IsFixedTree(*argument); });
}

std::unique_ptr<TExpToken> RewriteFilter(const TExpToken& filter, TExpressionEvaluator& evaluator,
                                         const TFilterRewriteOptions& options) {
  // The caller's tree is never touched. The root is passed by reference because Rewrite may
  // replace it; Name = '*', for example, yields a constant root.
  std::unique_ptr<TExpToken> copy = filter.Clone();
  TFilterRewriter(evaluator, options).Rewrite(copy, false);
  return copy;
}

}  // namespace kura
