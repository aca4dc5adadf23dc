#pragma once

#include <memory>

#include "engine/expr/expression_evaluator.h"
#include "engine/expr/exp_token.h"

// The compilation of a checked filter: constant parts computed once, and equality with a
// wildcard text and LIKE with a plain prefix pattern turned into prefix comparisons,
// which an index can serve.
namespace kura {

struct TFilterRewriteOptions {
  // A text ending in "*" compared with = or <> matches by its beginning.
  bool partialCompare = true;
  // Comparisons with texts ignore letter case.
  bool caseInsensitive = false;
};

// Whether a sub-tree reads no column and gives the same value whenever it is evaluated
// (no RAND, CURRENT_GUID or sub-query).
bool IsFixedTree(const TExpToken& node);

// A rewritten copy of `filter` (which stays as it is). Sub-trees without columns are
// evaluated once by `evaluator` and become constants, except RAND and CURRENT_GUID, which
// give a new value each time, sub-queries, and UPPER and LOWER compared with each other.
// Then: = and <> with a text constant on the right become prefix comparisons (ignoring
// case when asked; a trailing "*" with partial comparison leaves the beginning to
// compare); LIKE and NOT LIKE whose pattern is a constant without "_" and without
// ESCAPE, whose only "%" is one at its end, become = and <> prefix comparisons; and a
// comparison of two UPPER (or two LOWER) whose left one is applied to a column is marked
// same-case.
std::unique_ptr<TExpToken> RewriteFilter(const TExpToken& filter, TExpressionEvaluator& evaluator,
                                         const TFilterRewriteOptions& options);

}  // namespace kura
