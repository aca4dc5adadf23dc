// Splitting the conditions of a checked SELECT: the ON conditions of every join first,
// then WHERE, each conjunct becoming a table's filter condition, a comparison that links
// two tables, a condition of an outer join, or part of the scan condition.
#include <algorithm>
#include <set>

#include "engine/sql/condition_nodes.h"
#include "engine/sql/select_query.h"

namespace kura {
namespace {

// The tables (FROM indexes) whose columns the tree reads.
template <typename IndexOf>
std::set<std::size_t> TablesOf(const TExpToken& node, const IndexOf& indexOf) {
  std::set<std::size_t> tables;
  if (IsSourceColumn(node)) tables.insert(indexOf(node));
  for (const TExpToken* operand : {node.left.get(), node.right.get()}) {
    if (operand != nullptr) tables.merge(TablesOf(*operand, indexOf));
  }
  for (const auto& argument : node.arguments) tables.merge(TablesOf(*argument, indexOf));
  return tables;
}

// Moves the operands of AND chains out of `node`, in written order.
void SplitConjuncts(std::unique_ptr<TExpToken> node, std::vector<std::unique_ptr<TExpToken>>& conjuncts) {
  if (node->kind == TNodeKind::nkBinary && node->op == TExpOperator::eoAnd) {
    SplitConjuncts(std::move(node->left), conjuncts);
    SplitConjuncts(std::move(node->right), conjuncts);
    return;
  }
  conjuncts.push_back(std::move(node));
}

}  // namespace

void TSelectQuery::DecomposeConditions() {
  order_.resize(sources_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  if (sources_.size() == 1) {
    if (query_.where) sources_.front()->conditions.push_back(query_.where.get());
    return;
  }
  // ON first: an outer join's conditions all belong to its outer table, so that they only
  // decide which of its rows join and never remove a row of the preserved table.
  std::vector<std::unique_ptr<TExpToken>> innerConjuncts;
  for (TJoinExpression& join : query_.joins) {
    std::vector<std::unique_ptr<TExpToken>> parts;
    SplitConjuncts(std::move(join.condition), parts);
    if (join.kind == TJoinKind::jkInner) {
      for (auto& part : parts) innerConjuncts.push_back(std::move(part));
      continue;
    }
    // A RIGHT OUTER join is a LEFT OUTER join with the roles swapped: the right-hand table
    // moves in front of the table written before it.
    const std::size_t right = join.table;
    const std::size_t left = right - 1;
    // The left-hand side must be one table: a joined pair cannot be made the outer side.
    const bool leftIsJoined =
        std::ranges::any_of(query_.joins, [&](const TJoinExpression& other) { return other.table == left; });
    if (join.kind == TJoinKind::jkRightOuter && leftIsJoined) {
      const TSourceTable& table = query_.sourceTables[right];
      RaiseAt("A RIGHT OUTER JOIN must join a single table on its left; write it as a LEFT OUTER JOIN", table.line,
              table.column);
    }
    const std::size_t outer = join.kind == TJoinKind::jkLeftOuter ? right : left;
    const std::size_t preserved = join.kind == TJoinKind::jkLeftOuter ? left : right;
    if (join.kind == TJoinKind::jkRightOuter) {
      const auto at = std::ranges::find(order_, right);
      order_.erase(at);
      order_.insert(std::ranges::find(order_, left), right);
    }
    TSource& source = *sources_[outer];
    source.preservedBy = preserved;
    for (auto& part : parts) {
      source.outerConditions.push_back(part.get());
      conjuncts_.push_back(std::move(part));
    }
  }
  for (auto& conjunct : innerConjuncts) TakeConjunct(std::move(conjunct));
  if (query_.where) {
    std::vector<std::unique_ptr<TExpToken>> parts;
    SplitConjuncts(std::move(query_.where), parts);
    for (auto& part : parts) TakeConjunct(std::move(part));
  }
}

void TSelectQuery::TakeConjunct(std::unique_ptr<TExpToken> conjunct) {
  const std::set<std::size_t> tables =
      TablesOf(*conjunct, [this](const TExpToken& column) { return SourceIndexOf(column); });
  const bool touchesOuter =
      std::ranges::any_of(tables, [this](std::size_t table) { return sources_[table]->preservedBy.has_value(); });
  TExpToken* node = conjunct.get();
  conjuncts_.push_back(std::move(conjunct));
  if (touchesOuter || tables.empty()) {
    scanConditions_.push_back(node);
  } else if (tables.size() == 1) {
    sources_[*tables.begin()]->conditions.push_back(node);
  } else if (tables.size() == 2 && IsComparisonNode(*node) && IsSourceColumn(*node->left) && IsSourceColumn(*node->right)) {
    pairConditions_.push_back({node, *tables.begin(), *tables.rbegin()});
  } else {
    scanConditions_.push_back(node);
  }
}

}  // namespace kura
