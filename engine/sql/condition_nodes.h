#pragma once

#include "engine/expr/exp_token.h"

// What the splitting and linking of query conditions ask of a node.
namespace kura {

// =, <>, <, >, <= or >=.
inline bool IsComparisonNode(const TExpToken& node) {
  return node.kind == TNodeKind::nkBinary && node.op >= TExpOperator::eoEqual && node.op <= TExpOperator::eoLessEqual;
}

// A column of a source table (not *, not the operand that holds an IN sub-query).
inline bool IsSourceColumn(const TExpToken& node) {
  return node.kind == TNodeKind::nkColumn && !node.subQuery && node.columnName != "*";
}

}  // namespace kura
