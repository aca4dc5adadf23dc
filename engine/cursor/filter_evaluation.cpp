/*
 * Narrows a bitmap of candidate record slots to the records that pass a filter tree, guided by the
 * labels a TFilterPlan put on that tree. NarrowByFilter walks the tree from the top. Fixed
 * sub-trees keep every live record or none. Index-answered conditions are matched against key
 * ranges collected from the index tree. NOT, AND and fully answered OR combine the sets of their
 * operands. Anything else falls back to NarrowByRecords, which reads each candidate and tests it.
 * Candidate sets may still hold the slots of deleted records, so each step that works through a
 * complement also intersects with context.Live().
 */
#include "engine/cursor/filter_evaluation.h"

#include "engine/expr/filter_rewrite.h"

namespace kura {
namespace {

bool Is(const TExpToken& node, TNodeKind kind, TExpOperator op) { return node.kind == kind && node.op == op; }

// Takes the records of `records` out of `candidates`.
void Remove(TRecordsBitmap& candidates, TRecordsBitmap& records) {
  // `records` is inverted in place, so the caller's set is changed. The result is candidates AND
  // NOT records: candidates {1,2,3} with records {2} gives {1,3}.
  records.Invert();
  candidates.IntersectWith(records);
}

// The same, keeping only records the table holds: the rest of a candidate set may include
// the slots of deleted records.
void RemoveKeepingLive(TFilterContext& context, TRecordsBitmap& candidates, TRecordsBitmap& records) {
  Remove(candidates, records);
  // The complement covers every slot outside `records`, so deleted slots already among the
  // candidates survive Remove; intersecting with Live drops them.
  candidates.IntersectWith(context.Live());
}

// Bitmaps are sized like `candidates` so they can be intersected with it. Most operators collect a
// set of slots and intersect it with the candidates at the end. NOT IN and prefix <> take slots
// out of the candidates directly and return early.
void NarrowByIndex(TFilterContext& context, const TIndexedCondition& condition, TRecordsBitmap& candidates) {
  TIndexTree& tree = context.Table().Indexes()[condition.indexSlot]->Tree();
  const auto collect = [&](const TKeyRange& range) {
    TRecordsBitmap records(candidates.Size());
    tree.CollectRange(range, records);
    return records;
  };
  const auto equalToAny = [&] {
    TRecordsBitmap records(candidates.Size());
    for (const TConditionKeys& keys : condition.keys) tree.CollectRange(keys.Equal(), records);
    return records;
  };
  const TConditionKeys& keys = condition.keys.front();
  TRecordsBitmap found;
  switch (condition.op) {
    case TExpOperator::eoNotEqual:
      // A prefix <> removes the records equal to any key range instead of collecting keys on
      // either side. The plan labels this case olPartial, so NarrowByFilter still tests the
      // remaining records one by one.
      if (condition.partial) {
        TRecordsBitmap equal = equalToAny();
        RemoveKeepingLive(context, candidates, equal);
        return;
      }
      // A full <> keeps keys strictly below or strictly above the constant, which leaves out only
      // the equal keys.
      found = collect(keys.Below(false));
      found.UniteWith(collect(keys.Above(false)));
      break;
    case TExpOperator::eoNotIn: {
      // NOT IN returns before the nullsFail step and the final intersection, because it has
      // already narrowed `candidates` itself.
      TRecordsBitmap equal = equalToAny();
      RemoveKeepingLive(context, candidates, equal);
      return;
    }
    case TExpOperator::eoLess: found = collect(keys.Below(false)); break;
    case TExpOperator::eoLessEqual: found = collect(keys.Below(true)); break;
    case TExpOperator::eoGreater: found = collect(keys.Above(false)); break;
    case TExpOperator::eoGreaterEqual: found = collect(keys.Above(true)); break;
    case TExpOperator::eoBetween:
      // BETWEEN intersects keys at or above the low constant (keys.front) with keys at or below
      // the high one (keys.back). BETWEEN 3 AND 7 therefore keeps 3 to 7 inclusive.
      found = collect(keys.Above(true));
      found.IntersectWith(collect(condition.keys.back().Below(true)));
      break;
    // Covers =, prefix comparisons and IN: the union of each constant's equal range.
    default: found = equalToAny(); break;
  }
  // nullsFail is set only for orderings of non-text columns. Records whose key lies in the null
  // range are dropped from what the ranges collected.
  if (condition.nullsFail) {
    TRecordsBitmap nulls = collect(keys.NullRange());
    Remove(found, nulls);
  }
  candidates.IntersectWith(found);
}

}  // namespace

void NarrowByRecords(TFilterContext& context, TRecordsBitmap& candidates, const TRecordPredicate& test) {
  context.Table().ReadCandidates(candidates, [&](std::uint32_t slot, std::span<const std::uint8_t> record) {
    // Exclusion inside the visit is allowed because ReadCandidates lets the set change behind the
    // slot being visited.
    if (record.empty() || !test(record, slot)) candidates.Exclude(static_cast<std::int32_t>(slot));
  });
}

void NarrowByFilter(TFilterContext& context, const TFilterPlan& plan, TExpToken& node, TRecordsBitmap& candidates) {
  // A fixed sub-tree is evaluated once with an empty record image. True keeps only live slots;
  // false empties the set.
  if (IsFixedTree(node)) {
    if (context.IsTrue(node, {})) {
      candidates.IntersectWith(context.Live());
    } else {
      candidates.ClearAll();
    }
    return;
  }
  const TNodePlan& label = plan.Of(node);
  const auto byRecords = [&] {
    NarrowByRecords(context, candidates, [&](std::span<const std::uint8_t> record, std::uint32_t) {
      return context.IsTrue(node, record);
    });
  };
  if (label.condition) {
    NarrowByIndex(context, *label.condition, candidates);
    // Only olFull conditions are exact. Anything less, such as a prefix <>, still tests the
    // records the index left.
    if (label.level != TOptimizeLevel::olFull) byRecords();
    return;
  }
  if (label.level != TOptimizeLevel::olNone && Is(node, TNodeKind::nkUnary, TExpOperator::eoNot)) {
    // The operand narrows a copy of the candidates. The slots that pass are then removed from the
    // original. For example, candidates {1..5} whose operand passes {2,4} leave {1,3,5}, minus any
    // deleted slots.
    TRecordsBitmap passing = candidates;
    NarrowByFilter(context, plan, *node.left, passing);
    RemoveKeepingLive(context, candidates, passing);
    return;
  }
  if (label.level != TOptimizeLevel::olNone && Is(node, TNodeKind::nkBinary, TExpOperator::eoAnd)) {
    // The right operand only sees what the left one left behind, so the order Reorder gives an AND
    // chain decides how much the later operands read.
    NarrowByFilter(context, plan, *node.left, candidates);
    NarrowByFilter(context, plan, *node.right, candidates);
    return;
  }
  if (label.level == TOptimizeLevel::olFull && Is(node, TNodeKind::nkBinary, TExpOperator::eoOr)) {
    // Each side narrows its own copy of the candidates and the union is kept. This is taken only
    // when both sides are fully answered; otherwise the OR is tested record by record.
    TRecordsBitmap right = candidates;
    NarrowByFilter(context, plan, *node.left, candidates);
    NarrowByFilter(context, plan, *node.right, right);
    candidates.UniteWith(right);
    return;
  }
  byRecords();
}

}  // namespace kura
