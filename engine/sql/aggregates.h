#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/expr/exp_token.h"
#include "engine/sql/data_query.h"

// The aggregate calls of a select list and their accumulators: one accumulator per call
// and group, fed with the call's value for each candidate row and finished once.
namespace kura {

// One aggregate call: at the top of a select item (its result column) or inside an item's
// expression (a constant placeholder stands in the tree for the call's finished value).
struct TAggregateTerm {
  // The call; evaluated per row it gives its argument's value in the call's type.
  TExpToken* call = nullptr;
  TAggregateKind kind = TAggregateKind::akNone;
  bool countStar = false;
  // The result column (1-based) of a call at the top of an item; 0 inside an expression.
  std::uint16_t resultColumn = 0;
  // Inside an expression: the node that replaced the call (owned by the tree).
  TExpToken* placeholder = nullptr;
  // The call, taken out of its item's tree when a placeholder replaced it.
  std::unique_ptr<TExpToken> detached{};
};

// The running state of one call in one group.
struct TAccumulator {
  // Rows whose value counted (non-NULL; every row for COUNT(*)).
  std::int64_t count = 0;
  std::int64_t integerSum = 0;
  double floatSum = 0;
  double squares = 0;
  // MIN and MAX: the value so far (null until one counted).
  std::unique_ptr<TExpToken> extreme{};
};

// A text value (String or BLOB): CompareValues compares it as text.
bool IsCharacter(const TExpToken& node);

// Orders two non-NULL values of comparable types: -1, 0 or 1. Texts compare under the
// collation of `localeId`, integers and temporal values exactly, other numbers as doubles.
int CompareValues(const TExpToken& a, const TExpToken& b, std::uint32_t localeId);

// Maps an aggregate operator to its kind (akNone for any other node).
TAggregateKind AggregateKindOf(const TExpToken& node);

// Adds the call's current value (evaluated for this row) to the accumulator. Strings of
// MIN and MAX compare in `localeId`.
void Accumulate(const TAggregateTerm& term, TAccumulator& accumulator, std::uint32_t localeId);

// Writes the finished value into `out`, typed as the call: COUNT the count; SUM and RUNSUM
// the sum (NULL when no value counted); MIN and MAX the value; AVG sum / count (integer
// division for integer, Date and Time results; NULL for no value); STDDEV the sample
// deviation (0 for one value, NULL for none).
void FinishAggregate(const TAggregateTerm& term, const TAccumulator& accumulator, TExpToken& out);

// Adds `value` to the running total of a RUNSUM column; both are typed as the call.
void AddRunningTotal(TExpToken& total, const TExpToken& value);

}  // namespace kura
