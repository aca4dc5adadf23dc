/*
 * Folds the per-row values of aggregate calls into accumulators and turns each accumulator into a
 * typed result. Accumulate runs once per candidate row for each term and skips NULLs. MIN and MAX
 * keep a copy of the best value, ordered by CompareValues. STDDEV sums values and squares as
 * doubles, and the other kinds add into integerSum (BCD scaled units, integer and temporal types)
 * or floatSum. FinishAggregate reads that state once per group, while AddRunningTotal keeps a
 * RUNSUM column's total separately.
 */
#include "engine/sql/aggregates.h"

#include <cmath>

#include "engine/expr/node_values.h"
#include "engine/expr/text_compare.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// Results kept as 64-bit integers: the integer types, Date and Time.
bool SumsAsInteger(const TExpToken& call) {
  switch (call.dataType) {
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeWord:
    case kTypeLargeInt:
    case kTypeDate:
    case kTypeTime:
    case kTypeBoolean:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsCharacter(const TExpToken& node) { return node.dataType == kTypeString || node.dataType == kTypeBlob; }

int CompareValues(const TExpToken& a, const TExpToken& b, std::uint32_t localeId) {
  // The text branch is chosen by `a` alone, so `b` is read as text as well.
  if (IsCharacter(a)) return CompareTexts(localeId, TextOf(a), TextOf(b), false);
  // Exact comparison needs both sides integral; an Integer against a Float falls through to
  // doubles.
  if (SumsAsInteger(a) && SumsAsInteger(b)) {
    const std::int64_t x = IntegerOf(a);
    const std::int64_t y = IntegerOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const double x = DoubleOf(a);
  const double y = DoubleOf(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

// Stores an integer total or quotient for the call's type.
void PutWhole(TExpToken& out, std::int64_t value) {
  if (out.dataType == kTypeBcd) {
    PutBcd(out, TBcdValue{value});
  } else {
    PutInteger(out, value);
  }
}

}  // namespace

TAggregateKind AggregateKindOf(const TExpToken& node) {
  if (node.kind != TNodeKind::nkFunction) return TAggregateKind::akNone;
  switch (node.op) {
    case TExpOperator::eoSum:
      return TAggregateKind::akSum;
    case TExpOperator::eoRunSum:
      return TAggregateKind::akRunSum;
    case TExpOperator::eoMin:
      return TAggregateKind::akMin;
    case TExpOperator::eoMax:
      return TAggregateKind::akMax;
    case TExpOperator::eoAvg:
      return TAggregateKind::akAvg;
    case TExpOperator::eoStdDev:
      return TAggregateKind::akStdDev;
    case TExpOperator::eoCount:
      return TAggregateKind::akCount;
    default:
      return TAggregateKind::akNone;
  }
}

void Accumulate(const TAggregateTerm& term, TAccumulator& accumulator, std::uint32_t localeId) {
  const TExpToken& value = *term.call;
  if (value.isNull) return;
  // Counted before the kind is looked at, so every non-NULL row counts for MIN, MAX, AVG and
  // STDDEV too.
  ++accumulator.count;
  switch (term.kind) {
    case TAggregateKind::akCount:
      return;
    case TAggregateKind::akMin:
    case TAggregateKind::akMax: {
      // The first counted value becomes the extreme without any comparison.
      if (!accumulator.extreme) {
        accumulator.extreme = std::make_unique<TExpToken>();
        accumulator.extreme->CopyValueFrom(value);
        return;
      }
      const int order = CompareValues(value, *accumulator.extreme, localeId);
      // Ties keep the earlier value, since only a strict order replaces it.
      if ((term.kind == TAggregateKind::akMin && order < 0) || (term.kind == TAggregateKind::akMax && order > 0)) {
        accumulator.extreme->CopyValueFrom(value);
      }
      return;
    }
    case TAggregateKind::akStdDev: {
      const double x = DoubleOf(value);
      accumulator.floatSum += x;
      accumulator.squares += x * x;
      return;
    }
    default:
      if (value.dataType == kTypeBcd) {
        // Sums BCD in scaled units; a value BcdOf cannot read is counted but adds nothing.
        if (const auto bcd = BcdOf(value)) accumulator.integerSum += bcd->scaled;
      } else if (SumsAsInteger(value)) {
        accumulator.integerSum += IntegerOf(value);
      } else {
        accumulator.floatSum += DoubleOf(value);
      }
      return;
  }
}

void FinishAggregate(const TAggregateTerm& term, const TAccumulator& accumulator, TExpToken& out) {
  out.TakeTypeOf(*term.call);
  const std::int64_t count = accumulator.count;
  if (term.kind == TAggregateKind::akCount) {
    PutInteger(out, count);
    return;
  }
  // With no value counted, every kind but COUNT yields NULL, and `extreme` is then never read.
  if (count == 0) {
    PutNull(out);
    return;
  }
  switch (term.kind) {
    case TAggregateKind::akMin:
    case TAggregateKind::akMax:
      out.CopyValueFrom(*accumulator.extreme);
      return;
    case TAggregateKind::akStdDev: {
      const double mean = accumulator.floatSum / static_cast<double>(count);
      // Sample variance (Σx² − Σx·mean)/(n−1): for 2 and 4, sum 6, squares 20, mean 3, gives
      // (20−18)/1 = 2 and a deviation of about 1.414.
      const double variance =
          count == 1 ? 0 : (accumulator.squares - accumulator.floatSum * mean) / static_cast<double>(count - 1);
      // Rounding can leave the variance slightly below zero, which would make sqrt return NaN.
      PutDouble(out, std::sqrt(std::max(variance, 0.0)));
      return;
    }
    case TAggregateKind::akAvg:
      if (out.dataType == kTypeBcd) {
        // Rounded to the nearest scaled unit, halves away from zero.
        const std::int64_t sum = accumulator.integerSum;
        // Sum 7 over count 2 gives (7+1)/2 = 4, and sum −7 gives (−7−1)/2 = −4.
        const std::int64_t quotient = (sum + (sum >= 0 ? count / 2 : -count / 2)) / count;
        PutBcd(out, TBcdValue{quotient});
      } else if (SumsAsInteger(out)) {
        // Integer division truncates toward zero: sum 7 over count 2 gives 3.
        PutInteger(out, accumulator.integerSum / count);
      } else {
        PutDouble(out, accumulator.floatSum / static_cast<double>(count));
      }
      return;
    default:
      // SUM and RUNSUM end here, reading the total kept for the result type.
      if (out.dataType == kTypeBcd || SumsAsInteger(out)) {
        PutWhole(out, accumulator.integerSum);
      } else {
        PutDouble(out, accumulator.floatSum);
      }
      return;
  }
}

void AddRunningTotal(TExpToken& total, const TExpToken& value) {
  if (value.isNull) return;
  // The first non-NULL value becomes the total as is.
  if (total.isNull) {
    total.CopyValueFrom(value);
    return;
  }
  if (total.dataType == kTypeBcd) {
    const auto a = BcdOf(total);
    const auto b = BcdOf(value);
    // If either side is not readable as BCD, the total stays unchanged.
    if (a && b) PutBcd(total, TBcdValue{a->scaled + b->scaled});
  } else if (SumsAsInteger(total)) {
    PutInteger(total, IntegerOf(total) + IntegerOf(value));
  } else {
    PutDouble(total, DoubleOf(total) + DoubleOf(value));
  }
}

}  // namespace kura
