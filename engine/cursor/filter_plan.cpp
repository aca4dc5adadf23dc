/*
 * Labels each node of a filter tree with how much an index can answer of it, optionally estimates
 * records and I/O cost, and can reorder AND chains by those labels. Label resets the map and calls
 * LabelNode recursively. A condition that compares one column with constants is shaped by ShapeOf,
 * matched to an index by IndexFor, and turned into key ranges by IndexedCondition. NOT, AND and OR
 * nodes take their level from their operands' levels. Labels live in plans_, keyed by node
 * address, so Of answers only for nodes of the tree last labelled, and a Reorder must be followed
 * by a new Label.
 */
#include "engine/cursor/filter_plan.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "engine/expr/filter_rewrite.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// Relies on the enum's order: every operator from eoEqual to eoLessEqual counts as a comparison.
bool IsComparison(TExpOperator op) { return op >= TExpOperator::eoEqual && op <= TExpOperator::eoLessEqual; }

bool IsAnd(const TExpToken& node) { return node.kind == TNodeKind::nkBinary && node.op == TExpOperator::eoAnd; }

bool IsCaseFunction(const TExpToken& node) {
  return node.kind == TNodeKind::nkFunction && (node.op == TExpOperator::eoUpper || node.op == TExpOperator::eoLower);
}

// The comparison read from the other side: a < b is b > a.
TExpOperator Mirrored(TExpOperator op) {
  switch (op) {
    case TExpOperator::eoLess: return TExpOperator::eoGreater;
    case TExpOperator::eoGreater: return TExpOperator::eoLess;
    case TExpOperator::eoLessEqual: return TExpOperator::eoGreaterEqual;
    case TExpOperator::eoGreaterEqual: return TExpOperator::eoLessEqual;
    default: return op;
  }
}

bool IsOrdering(TExpOperator op) {
  return op == TExpOperator::eoLess || op == TExpOperator::eoLessEqual || op == TExpOperator::eoGreater ||
         op == TExpOperator::eoGreaterEqual || op == TExpOperator::eoBetween;
}

// The column a side of a comparison reads directly (or, for a same-case comparison,
// through its UPPER or LOWER); null otherwise.
const TExpToken* ColumnSide(const TExpToken& side, bool sameCase) {
  // With a same-case comparison a bare column is refused and only UPPER(column) or LOWER(column)
  // counts. Without it, only a bare column counts.
  if (side.kind == TNodeKind::nkColumn) return sameCase ? nullptr : &side;
  if (sameCase && IsCaseFunction(side) && side.arguments.size() == 1 &&
      side.arguments.front()->kind == TNodeKind::nkColumn) {
    return side.arguments.front().get();
  }
  return nullptr;
}

// A side whose value is fixed: a constant, or for a same-case comparison its UPPER or LOWER.
bool ConstantSide(const TExpToken& side, bool sameCase) {
  if (side.kind == TNodeKind::nkConstant) return true;
  // A same-case constant side may be UPPER or LOWER of a fixed tree. Its value is computed later,
  // in IndexedCondition, before keys are made.
  return sameCase && IsCaseFunction(side) && IsFixedTree(side);
}

// What a condition compares: its column, the constants, the operator with the column on
// the left, and the letter case rule for texts.
struct TConditionShape {
  const TExpToken* column = nullptr;
  std::vector<TExpToken*> constants;
  TExpOperator op = TExpOperator::eoNone;
  // 0 means the whole value is compared; a positive length comes from a prefix comparison.
  std::int32_t prefixLength = 0;
  // Selects among indexes by their letter-case rule when the column is text.
  bool caseInsensitive = false;
};

// Returns nullopt for anything an index cannot answer. Two forms are accepted: a binary or prefix
// comparison with one column side and one constant side, or an extended IN, NOT IN or BETWEEN
// whose first argument is the column and whose other arguments are constants.
std::optional<TConditionShape> ShapeOf(TExpToken& node) {
  TConditionShape shape;
  if ((node.kind == TNodeKind::nkBinary && IsComparison(node.op)) || node.kind == TNodeKind::nkPrefixCompare) {
    if (!node.left || !node.right) return std::nullopt;
    const bool sameCase = node.kind == TNodeKind::nkBinary && node.sameCase;
    shape.op = node.op;
    // The column on the left is tried first. A column on the right is accepted only for binary
    // comparisons, and the operator is mirrored, so 5 < a becomes a > 5.
    if (const TExpToken* column = ColumnSide(*node.left, sameCase); column && ConstantSide(*node.right, sameCase)) {
      shape.column = column;
      shape.constants.push_back(node.right.get());
    } else if (const TExpToken* right = ColumnSide(*node.right, sameCase);
               right && node.kind == TNodeKind::nkBinary && ConstantSide(*node.left, sameCase)) {
      shape.column = right;
      shape.constants.push_back(node.left.get());
      shape.op = Mirrored(node.op);
    } else {
      return std::nullopt;
    }
    shape.caseInsensitive = sameCase || (node.kind == TNodeKind::nkPrefixCompare && node.caseInsensitive);
    shape.prefixLength = node.kind == TNodeKind::nkPrefixCompare ? node.prefixLength : 0;
    return shape;
  }
  const bool list = node.op == TExpOperator::eoIn || node.op == TExpOperator::eoNotIn;
  if (node.kind != TNodeKind::nkExtended || !(list || node.op == TExpOperator::eoBetween)) return std::nullopt;
  // A list needs at least one item after the column, and BETWEEN exactly a low and a high.
  if (node.arguments.size() < 2 || node.arguments.front()->kind != TNodeKind::nkColumn) return std::nullopt;
  if (node.op == TExpOperator::eoBetween && node.arguments.size() != 3) return std::nullopt;
  shape.column = node.arguments.front().get();
  shape.op = node.op;
  for (std::size_t i = 1; i < node.arguments.size(); ++i) {
    // Every list item must be a literal constant; a single expression item rejects the whole
    // condition.
    if (node.arguments[i]->kind != TNodeKind::nkConstant) return std::nullopt;
    shape.constants.push_back(node.arguments[i].get());
  }
  return shape;
}

// The smallest-keyed index that begins with the column and, for texts, compares letter
// case as the condition does; the earlier one on a tie.
const TTableIndex* IndexFor(std::span<const std::unique_ptr<TTableIndex>> indexes, const TConditionShape& shape) {
  // Only the first key field is matched against the column. The case rule matters only for string
  // columns. The strict < keeps the earlier slot on equal key sizes, so with two candidate indexes
  // of key sizes 12 and 8, the 8-byte one wins.
  const TTableIndex* best = nullptr;
  for (const auto& index : indexes) {
    const TKeyField& first = index->Layout().KeyFields().front();
    if (first.field.number != shape.column->sourceField) continue;
    if (shape.column->dataType == kTypeString && index->Layout().CaseInsensitive() != shape.caseInsensitive) continue;
    if (best == nullptr || index->KeySize() < best->KeySize()) best = index.get();
  }
  return best;
}

}  // namespace

void TFilterPlan::Label(TExpToken& root, TFilterTable& table, TExpressionEvaluator& evaluator, bool estimate) {
  // Kept for the later IndexedCondition and Estimate calls of this labelling.
  table_ = &table;
  evaluator_ = &evaluator;
  estimate_ = estimate;
  plans_.clear();
  LabelNode(root);
}

const TNodePlan& TFilterPlan::Of(const TExpToken& node) const {
  const auto found = plans_.find(&node);
  // Reached when asked about a node that was not labelled, such as a node inside a fixed tree or
  // an index-answered condition, which LabelNode does not descend into.
  if (found == plans_.end()) throw std::logic_error("a filter node the plan did not label");
  return found->second;
}

std::optional<TIndexedCondition> TFilterPlan::IndexedCondition(TExpToken& node) {
  std::optional<TConditionShape> shape = ShapeOf(node);
  if (!shape) return std::nullopt;
  const TTableIndex* index = IndexFor(table_->Indexes(), *shape);
  if (index == nullptr) return std::nullopt;
  TIndexedCondition condition{.op = shape->op,
                              .indexSlot = index->Slot(),
                              .keys = {},
                              .partial = shape->prefixLength > 0,
                              .nullsFail = IsOrdering(shape->op) && shape->column->dataType != kTypeString};
  // Each constant yields one TConditionKeys. If any constant cannot be turned into keys for this
  // index, the whole condition falls back to record tests.
  for (TExpToken* constant : shape->constants) {
    // UPPER or LOWER of a fixed tree is evaluated in place so that Make can read its value.
    if (constant->kind != TNodeKind::nkConstant) evaluator_->Evaluate(*constant);
    std::optional<TConditionKeys> keys =
        TConditionKeys::Make(*index, table_->Fields(), *constant, shape->prefixLength);
    if (!keys) return std::nullopt;
    condition.keys.push_back(std::move(*keys));
  }
  return condition;
}

// Operands are labelled before their parent, so Estimate can read their plans from plans_. Fixed
// trees and index-answered conditions do not label their children.
TNodePlan TFilterPlan::LabelNode(TExpToken& node) {
  TNodePlan plan;
  const auto levelOf = [&](const std::unique_ptr<TExpToken>& operand) {
    return static_cast<int>(LabelNode(*operand).level);
  };
  if (IsFixedTree(node)) {
    plan.level = TOptimizeLevel::olFull;
  } else if ((plan.condition = IndexedCondition(node))) {
    const bool partialNotEqual = plan.condition->partial && plan.condition->op == TExpOperator::eoNotEqual;
    // A prefix <> is only olPartial because evaluation removes the matching ranges and then still
    // tests records.
    plan.level = partialNotEqual ? TOptimizeLevel::olPartial : TOptimizeLevel::olFull;
  } else if (node.kind == TNodeKind::nkUnary && node.op == TExpOperator::eoNot && node.left) {
    // A NOT is at most olPartial, even over a fully answered operand. Levels are compared as 0, 1
    // and 2.
    plan.level = levelOf(node.left) >= 1 ? TOptimizeLevel::olPartial : TOptimizeLevel::olNone;
  } else if (node.kind == TNodeKind::nkBinary && (node.op == TExpOperator::eoAnd || node.op == TExpOperator::eoOr) &&
             node.left && node.right) {
    const int left = levelOf(node.left);
    const int right = levelOf(node.right);
    // Both sides full gives full. An AND is partial if either side is at least partial; an OR
    // needs both. For example, AND(full, none) is partial, while OR(full, none) stays olNone.
    if (left == 2 && right == 2) {
      plan.level = TOptimizeLevel::olFull;
    } else if (node.op == TExpOperator::eoAnd ? (left >= 1 || right >= 1) : (left >= 1 && right >= 1)) {
      plan.level = TOptimizeLevel::olPartial;
    }
  }
  // Estimated after the operands are labelled and before this node is stored.
  if (estimate_) Estimate(node, plan);
  plans_[&node] = plan;
  return plan;
}

// Cost is counted as entries times key bytes for index work, or live records times record size for
// a full scan.
void TFilterPlan::Estimate(const TExpToken& node, TNodePlan& plan) {
  const double total = table_->LiveCount();
  if (plan.condition) {
    const TIndexedCondition& condition = *plan.condition;
    TTableIndex& index = *table_->Indexes()[condition.indexSlot];
    TIndexTree& tree = index.Tree();
    const auto count = [&](const TKeyRange& range) { return static_cast<double>(tree.CountRange(range)); };
    const TConditionKeys& keys = condition.keys.front();
    double records = 0;
    switch (condition.op) {
      case TExpOperator::eoLess: records = count(keys.Below(false)); break;
      case TExpOperator::eoLessEqual: records = count(keys.Below(true)); break;
      case TExpOperator::eoGreater: records = count(keys.Above(false)); break;
      case TExpOperator::eoGreaterEqual: records = count(keys.Above(true)); break;
      case TExpOperator::eoBetween:
        // Takes the smaller of the two half-counts as the figure for the intersection: 100 keys at
        // or above low and 40 at or below high give 40.
        records = std::min(count(keys.Above(true)), count(condition.keys.back().Below(true)));
        break;
      default:
        // =, prefix, IN: the keys equal to any constant; <> and NOT IN: the others.
        for (const TConditionKeys& each : condition.keys) records += count(each.Equal());
        if (condition.op == TExpOperator::eoNotEqual || condition.op == TExpOperator::eoNotIn) {
          // The live total minus the equal counts, kept from going below zero.
          records = std::max(0.0, total - records);
        }
        break;
    }
    const bool compressed = index.Descriptor().Compression() != TIndexCompression{};
    plan.estimatedRecords = records;
    // Scales records by key size with a lower factor for compressed indexes. For example, 100
    // records with an 8-byte key in an uncompressed index cost 1120.
    plan.estimatedCost = records * static_cast<double>(index.KeySize()) * (compressed ? 1.3 : 1.4);
    return;
  }
  // at() throws if an operand has no label.
  const auto of = [&](const std::unique_ptr<TExpToken>& operand) { return plans_.at(operand.get()); };
  if (IsFixedTree(node)) {
    // A fixed tree estimates every live record at zero cost.
    plan.estimatedRecords = total;
  } else if (plan.level != TOptimizeLevel::olNone && node.op == TExpOperator::eoNot) {
    const TNodePlan operand = of(node.left);
    // With 1000 live records and an operand estimated at 300, a NOT gives 700, at the operand's
    // cost.
    plan.estimatedRecords = std::max(0.0, total - operand.estimatedRecords);
    plan.estimatedCost = operand.estimatedCost;
  } else if (plan.level != TOptimizeLevel::olNone && IsAnd(node)) {
    const TNodePlan left = of(node.left);
    const TNodePlan right = of(node.right);
    plan.estimatedRecords = std::min(left.estimatedRecords, right.estimatedRecords);
    plan.estimatedCost = left.estimatedCost + right.estimatedCost;
  } else if (plan.level == TOptimizeLevel::olFull && node.op == TExpOperator::eoOr) {
    const TNodePlan left = of(node.left);
    const TNodePlan right = of(node.right);
    // The sum of both sides, capped at the live total; costs add up.
    plan.estimatedRecords = std::min(total, left.estimatedRecords + right.estimatedRecords);
    plan.estimatedCost = left.estimatedCost + right.estimatedCost;
  } else {
    plan.estimatedRecords = total;
    // A record-by-record test reads every live record.
    plan.estimatedCost = total * static_cast<double>(table_->Fields().RecordSize());
  }
}

bool TFilterPlan::Reorder(std::unique_ptr<TExpToken>& root) const {
  bool changed = false;
  // Nodes other than AND only pass the reordering down to their children.
  if (!IsAnd(*root)) {
    if (root->left) changed |= Reorder(root->left);
    if (root->right) changed |= Reorder(root->right);
    for (auto& argument : root->arguments) changed |= Reorder(argument);
    return changed;
  }
  // The chain's operands in order, and its AND nodes from the innermost out.
  std::vector<std::unique_ptr<TExpToken>> operands;
  std::vector<std::unique_ptr<TExpToken>> ands;
  // Moves every operand and every AND node out of the chain. ANDs are pushed after their children,
  // so (a AND b) AND c yields operands a, b, c and ANDs inner then outer.
  const auto flatten = [&](auto& self, std::unique_ptr<TExpToken>& node) -> void {
    if (!IsAnd(*node)) {
      operands.push_back(std::move(node));
      return;
    }
    self(self, node->left);
    self(self, node->right);
    ands.push_back(std::move(node));
  };
  flatten(flatten, root);
  for (auto& operand : operands) changed |= Reorder(operand);
  const auto rank = [&](const std::unique_ptr<TExpToken>& operand) {
    const TNodePlan& plan = Of(*operand);
    // Higher level first, then fewer estimated records, then lower cost. Without estimates both
    // figures are 0, so only the level decides, and stable_sort keeps the written order for ties.
    return std::make_tuple(-static_cast<int>(plan.level), plan.estimatedRecords, plan.estimatedCost);
  };
  std::vector<const TExpToken*> written;
  for (const auto& operand : operands) written.push_back(operand.get());
  std::vector<std::unique_ptr<TExpToken>> sorted = std::move(operands);
  std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  // The tree changed if any operand now sits in a different position.
  for (std::size_t i = 0; i < sorted.size(); ++i) changed |= sorted[i].get() != written[i];
  // Rebuilt left-deep: the first two operands meet in the innermost AND.
  std::unique_ptr<TExpToken> chain = std::move(sorted[0]);
  // n operands need n−1 ANDs, which is exactly what flatten collected, and the nodes are reused.
  // Sorted c, a, b rebuild as (c AND a) AND b. The reused AND nodes now hold other operands, which
  // is why their labels are stale.
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    std::unique_ptr<TExpToken> node = std::move(ands[i - 1]);
    node->left = std::move(chain);
    node->right = std::move(sorted[i]);
    chain = std::move(node);
  }
  root = std::move(chain);
  return changed;
}

}  // namespace kura
