#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/cursor/condition_keys.h"
#include "engine/cursor/filter_table.h"
#include "engine/expr/expression_evaluator.h"

namespace kura {

// How much of a condition an index answers.
enum class TOptimizeLevel : std::uint8_t {
  // Every candidate record is read and tested.
  olNone = 0,
  // An index narrows the candidates; those are still tested one by one.
  olPartial = 1,
  // An index gives the exact answer; no record is read.
  olFull = 2,
};

// A comparison of a column with constants that an index can answer: =, <>, <, <=, >, >=
// (the column on the left), a prefix comparison, IN, NOT IN or BETWEEN.
struct TIndexedCondition {
  TExpOperator op = TExpOperator::eoNone;
  // The index chosen and the key ranges of each constant (one for comparisons, one per item
  // for IN and NOT IN, low and high for BETWEEN).
  std::uint8_t indexSlot = 0;
  std::vector<TConditionKeys> keys;
  // Prefix comparisons: only the constant's beginning counts.
  bool partial = false;
  // Orderings of a column that is not text leave its nulls out.
  bool nullsFail = false;
};

// What the optimiser found for one node of a filter.
struct TNodePlan {
  TOptimizeLevel level = TOptimizeLevel::olNone;
  std::optional<TIndexedCondition> condition;
  // Estimated records and bytes of I/O; set only when estimates were asked for.
  double estimatedRecords = 0;
  double estimatedCost = 0;
};

// The optimiser's labels of the nodes of one filter tree: which conditions indexes answer
// and how well, with optional estimates, and the reordering of AND chains that makes the
// most selective condition come first. The tree must outlive the plan and not change
// behind it except through Reorder.
class TFilterPlan {
 public:
  // Labels every node of `root`. Constant sub-trees are evaluated by `evaluator` once.
  // With `estimate`, index ranges are counted and costs computed.
  void Label(TExpToken& root, TFilterTable& table, TExpressionEvaluator& evaluator, bool estimate);
  // Moves the best condition of every AND chain to its front (level, then estimated
  // records, then cost); returns whether the tree changed. Label again afterwards.
  bool Reorder(std::unique_ptr<TExpToken>& root) const;

  // The label of a node of the tree last labelled.
  const TNodePlan& Of(const TExpToken& node) const;

 private:
  TNodePlan LabelNode(TExpToken& node);
  std::optional<TIndexedCondition> IndexedCondition(TExpToken& node);
  void Estimate(const TExpToken& node, TNodePlan& plan);

  TFilterTable* table_ = nullptr;
  TExpressionEvaluator* evaluator_ = nullptr;
  bool estimate_ = false;
  std::unordered_map<const TExpToken*, TNodePlan> plans_;
};

}  // namespace kura
