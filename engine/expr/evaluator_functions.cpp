// Evaluation of the built-in functions, CASE and custom functions.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <random>

#include "engine/common/guid_text.h"
#include "engine/expr/date_parts.h"
#include "engine/expr/expression_evaluator.h"
#include "engine/expr/node_values.h"
#include "engine/expr/number_functions.h"
#include "engine/expr/string_functions.h"
#include "engine/expr/text_compare.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"
#include "platform/text/case_mapping.h"

namespace kura {
namespace {

// The host's local date and time now.
struct TNow {
  // Stays 0 when DayNumberOf rejects the local date.
  std::int32_t dayNumber = 0;
  std::int32_t milliseconds = 0;
};

// Reads the clock once and converts the whole seconds to local civil time with localtime_r. It
// takes the sub-second milliseconds from the same reading, so the date and the time describe one
// instant. A local time of 13:05:07.250 gives 47,107,250 ms.
TNow LocalNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // to_time_t keeps only whole seconds, so the milliseconds past the second come from the same
  // time point.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const TCivilDate date{.year = local.tm_year + 1900,
                        .month = static_cast<std::uint32_t>(local.tm_mon + 1),
                        .day = static_cast<std::uint32_t>(local.tm_mday)};
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments above. A date the calendar
  // cannot hold becomes day 0, which has no date parts.
  return {.dayNumber = DayNumberOf(date).value_or(0),
          .milliseconds = static_cast<std::int32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                                                    millis)};
}

// Returns a uniform double in [0, 1). The Mersenne Twister is per thread and seeded once per
// thread from random_device, so threads never share generator state.
double RandomUnit() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

}  // namespace

// Conditionals evaluate their own arguments selectively. Every other function first evaluates all
// its arguments, then dispatches: aggregates first, then a few special operators, then text,
// temporal or number handling chosen by result type and operator.
void TExpressionEvaluator::EvaluateFunction(TExpToken& node) {
  const TExpOperator op = node.op;
  // These operators pick which arguments to evaluate, so they must bypass the eager loop below.
  // Otherwise a branch not taken would still run, including column reads and custom hooks.
  if (op == TExpOperator::eoIf || op == TExpOperator::eoIfNull || op == TExpOperator::eoCoalesce ||
      op == TExpOperator::eoNullIf || op == TExpOperator::eoCase) {
    EvaluateConditional(node);
    return;
  }
  for (auto& argument : node.arguments) Evaluate(*argument);
  // The range relies on codes 21 to 27 (SUM through STDDEV) being exactly the aggregates.
  if (op >= TExpOperator::eoSum && op <= TExpOperator::eoStdDev) {
    // Inside a row an aggregate is its argument's value; the query accumulates.
    const TExpToken& argument = *node.arguments.front();
    // Per row, COUNT yields 1 when the row counts and NULL otherwise; other aggregates pass their
    // argument's value through.
    if (op == TExpOperator::eoCount) {
      // A row counts when its value is there (every row for COUNT(*)).
      if (argument.columnName == "*" || !argument.isNull) PutInteger(node, 1); else PutNull(node);
    } else {
      AssignValue(node, argument);
    }
    return;
  }
  switch (op) {
    case TExpOperator::eoCast:
      AssignValue(node, *node.arguments.front());
      return;
    case TExpOperator::eoCustom:
      // With no hook, or a hook that returns false, the result is NULL.
      if (!hooks_.callCustom || !hooks_.callCustom(node)) PutNull(node);
      return;
    case TExpOperator::eoLastAutoInc:
    case TExpOperator::eoIdentCurrent: {
      // The hook receives the first argument's text; no hook or no value gives NULL.
      const std::optional<std::int64_t> value =
          hooks_.lastAutoInc ? hooks_.lastAutoInc(TextOf(*node.arguments.front())) : std::nullopt;
      if (value) PutInteger(node, *value); else PutNull(node);
      return;
    }
    case TExpOperator::eoTextSearch:
    case TExpOperator::eoTextOccurs:
      EvaluateTextSearch(node);
      return;
    case TExpOperator::eoCurrentGuid:
      PutText(node, NewGuidText());
      return;
    default:
      break;
  }
  // A string or memo result goes to the text functions whatever its operator. POSITION, OCCURS and
  // LENGTH return integers but work on texts, so they are listed by operator.
  if (node.dataType == kTypeString || (node.dataType == kTypeBlob && node.subtype == kSubtypeMemo) ||
      op == TExpOperator::eoPosition || op == TExpOperator::eoOccurs || op == TExpOperator::eoLength) {
    EvaluateTextFunction(node);
  } else if ((op >= TExpOperator::eoExtractYear && op <= TExpOperator::eoMSecsFromMSecs) ||
             (op >= TExpOperator::eoCurrentDate && op <= TExpOperator::eoCurrentTimestamp)) {
    EvaluateTemporalFunction(node);
  } else {
    EvaluateNumberFunction(node);
  }
}

void TExpressionEvaluator::EvaluateTextFunction(TExpToken& node) {
  const auto& arguments = node.arguments;
  const auto text = [&](std::size_t i) { return TextOf(*arguments[i]); };
  const auto null = [&](std::size_t i) { return arguments[i]->isNull; };
  switch (node.op) {
    case TExpOperator::eoPosition:
    case TExpOperator::eoOccurs:
      // A NULL text holds nothing: 0.
      if (null(0)) {
        PutNull(node);
      } else {
        PutInteger(node, node.op == TExpOperator::eoPosition ? PositionOf(text(0), text(1))
                                                           : CountOccurrences(text(0), text(1)));
      }
      return;
    case TExpOperator::eoLength:
      PutInteger(node, TextLength(text(0)));
      return;
    case TExpOperator::eoConcat: {
      // As +: a NULL text counts as empty.
      PutJoinedText(node, text(0), text(1));
      return;
    }
    default:
      break;
  }
  // The main argument: the text (the third for REPLACE, the second for TRIM).
  const std::size_t main = node.op == TExpOperator::eoReplace ? 2 : (node.op >= TExpOperator::eoTrimLeading &&
                                                                     node.op <= TExpOperator::eoTrimBoth)
                                                                        ? 1
                                                                        : 0;
  // A NULL main argument makes the whole result NULL. NULLs in the other arguments are handled
  // case by case below.
  if (null(main)) {
    PutNull(node);
    return;
  }
  switch (node.op) {
    case TExpOperator::eoUpper:
      // Case mapping follows the evaluator's locale.
      PutText(node, platform::LocaleUpperCase(localeId_, text(0)));
      return;
    case TExpOperator::eoLower:
      PutText(node, platform::LocaleLowerCase(localeId_, text(0)));
      return;
    case TExpOperator::eoSubstring: {
      // count stays empty when there is no third argument or when it is NULL. The NULL case is
      // caught on the next line, so only the two-argument form passes nullopt to Substring.
      const std::optional<std::int64_t> count =
          arguments.size() > 2 && !null(2) ? std::optional(IntegerOf(*arguments[2])) : std::nullopt;
      if (null(1) || (arguments.size() > 2 && null(2))) {
        PutNull(node);
      } else {
        PutText(node, Substring(text(0), IntegerOf(*arguments[1]), count));
      }
      return;
    }
    case TExpOperator::eoReplace:
      // REPLACE(search, replacement, text): when the search text equals its replacement, the text
      // is returned unchanged without scanning it.
      PutText(node, text(0) == text(1) ? std::string(text(2)) : ReplaceAll(text(2), text(0), text(1)));
      return;
    case TExpOperator::eoTrimLeading:
      // TrimChar takes the text first and the trim characters second, the reverse of the argument
      // order.
      PutText(node, TrimChar(text(1), text(0), TTrimSide::tsLeading));
      return;
    case TExpOperator::eoTrimTrailing:
      PutText(node, TrimChar(text(1), text(0), TTrimSide::tsTrailing));
      return;
    case TExpOperator::eoTrimBoth:
      PutText(node, TrimChar(text(1), text(0), TTrimSide::tsBoth));
      return;
    case TExpOperator::eoLeft:
    case TExpOperator::eoRight:
    case TExpOperator::eoRepeat: {
      if (null(1)) {
        PutNull(node);
        return;
      }
      const std::int64_t count = IntegerOf(*arguments[1]);
      if (node.op == TExpOperator::eoLeft) {
        PutText(node, LeftChars(text(0), count));
      } else if (node.op == TExpOperator::eoRight) {
        PutText(node, RightChars(text(0), count));
      } else {
        // The repeated text is bounded by kMaxExpressionTextBytes.
        PutText(node, RepeatText(text(0), count, static_cast<std::size_t>(kMaxExpressionTextBytes)));
      }
      return;
    }
    default:
      // Any other operator reaching text handling yields NULL.
      PutNull(node);
      return;
  }
}

// Argument 0 is the search text and argument 1 the column. Both are split into words with the
// context's settings, locale and token filter. A search yields 1 or 0 for a match; an occurrence
// count yields the number of matches. Without a context from the hook the result is 0, not NULL.
void TExpressionEvaluator::EvaluateTextSearch(TExpToken& node) {
  const TExpToken& column = *node.arguments[1];
  const bool search = node.op == TExpOperator::eoTextSearch;
  const TTextSearchContext* context = hooks_.textSearchContext ? hooks_.textSearchContext(column) : nullptr;
  if (context == nullptr) {
    PutInteger(node, 0);
    return;
  }
  // A copy, because the text filter replaces it.
  std::string value(TextOf(column));
  if (context->textFilter) {
    try {
      value = context->textFilter(value);
    } catch (...) {
      // A failing filter leaves the value as it was.
    }
  }
  const std::vector<TTextWord> words =
      SplitTextWords(TextOf(*node.arguments[0]), TWordSource::wsSearch, context->settings, context->localeId,
                     context->tokenFilter);
  const std::vector<TTextWord> held =
      SplitTextWords(value, TWordSource::wsValue, context->settings, context->localeId, context->tokenFilter);
  PutInteger(node, search ? (TextSearchMatches(words, held, context->settings, context->localeId) ? 1 : 0)
                          : TextOccurrences(words, held, context->settings, context->localeId));
}

// Each form evaluates only the arguments its choice needs. IF tests argument 0 through IsTrue, so
// a NULL condition takes the else branch (argument 2).
void TExpressionEvaluator::EvaluateConditional(TExpToken& node) {
  const auto& arguments = node.arguments;
  switch (node.op) {
    case TExpOperator::eoIf: {
      TExpToken& chosen = IsTrue(*arguments[0]) ? *arguments[1] : *arguments[2];
      Evaluate(chosen);
      AssignValue(node, chosen);
      return;
    }
    case TExpOperator::eoIfNull: {
      Evaluate(*arguments[0]);
      // Argument 1 when argument 0 is NULL, argument 2 otherwise, so argument 0 itself is never
      // the result.
      TExpToken& chosen = arguments[0]->isNull ? *arguments[1] : *arguments[2];
      Evaluate(chosen);
      AssignValue(node, chosen);
      return;
    }
    case TExpOperator::eoCoalesce:
      // Stops at the first non-NULL argument; later ones are never evaluated.
      for (const auto& argument : arguments) {
        Evaluate(*argument);
        if (!argument->isNull) {
          AssignValue(node, *argument);
          return;
        }
      }
      PutNull(node);
      return;
    case TExpOperator::eoNullIf:
      Evaluate(*arguments[0]);
      Evaluate(*arguments[1]);
      // Equal treats two NULLs as equal, so NULLIF(NULL, NULL) is NULL, and NULLIF(NULL, 1)
      // returns argument 0, which is also NULL.
      if (Equal(*arguments[0], *arguments[1])) PutNull(node); else AssignValue(node, *arguments[0]);
      return;
    default: {
      // CASE: the result of the first true condition, else the last (ELSE or NULL) one.
      const auto& whens = arguments[0]->arguments;
      const auto& thens = arguments[1]->arguments;
      std::size_t chosen = whens.size();
      for (std::size_t i = 0; i < whens.size(); ++i) {
        if (IsTrue(*whens[i])) {
          chosen = i;
          break;
        }
      }
      Evaluate(*thens[chosen]);
      AssignValue(node, *thens[chosen]);
      return;
    }
  }
}

void TExpressionEvaluator::EvaluateNumberFunction(TExpToken& node) {
  const auto& arguments = node.arguments;
  const TExpOperator op = node.op;
  if (op == TExpOperator::eoPi) {
    PutDouble(node, std::numbers::pi);
    return;
  }
  if (op == TExpOperator::eoRand) {
    const bool ranged = !arguments.empty() && !arguments[0]->isNull;
    const double unit = RandomUnit();
    // RAND(n) is floor(unit × n) kept as a double; n = 6 gives one of 0 to 5. A NULL n falls back
    // to the plain unit value.
    PutDouble(node, ranged ? std::floor(unit * static_cast<double>(IntegerOf(*arguments[0]))) : unit);
    return;
  }
  // From here on, any NULL argument makes the result NULL; PI and RAND returned before this check.
  if (std::ranges::any_of(arguments, [](const auto& argument) { return argument->isNull; })) {
    PutNull(node);
    return;
  }
  const TExpToken& value = *arguments[0];
  const double x = DoubleOf(value);
  // Domain errors come out as NaN or infinity, which PutDouble stores as NULL.
  switch (op) {
    case TExpOperator::eoAbs:
      // ABS keeps the result type: float, BCD by its scaled integer, or integer.
      if (node.dataType == kTypeFloat) {
        PutDouble(node, std::fabs(x));
      } else if (node.dataType == kTypeBcd) {
        const std::optional<TBcdValue> bcd = BcdOf(value);
        if (bcd) PutBcd(node, TBcdValue{bcd->scaled < 0 ? -bcd->scaled : bcd->scaled}); else PutNull(node);
      } else {
        const std::int64_t integer = IntegerOf(value);
        PutInteger(node, integer < 0 ? -integer : integer);
      }
      return;
    case TExpOperator::eoRound:
    case TExpOperator::eoTruncate: {
      // places defaults to 0. ROUND takes halves away from zero (2.5 → 3, -2.5 → -3), while
      // TRUNCATE drops toward zero (2.7 → 2, -2.7 → -2).
      const std::int64_t places = arguments.size() > 1 ? IntegerOf(*arguments[1]) : 0;
      const TRoundMode mode = op == TExpOperator::eoRound ? TRoundMode::rmHalfAwayFromZero : TRoundMode::rmTowardZero;
      if (node.dataType == kTypeFloat) {
        PutDouble(node, RoundFloat(x, places, mode));
      } else if (node.dataType == kTypeBcd) {
        const std::optional<TBcdValue> bcd = BcdOf(value);
        const std::optional<TBcdValue> rounded = bcd ? RoundBcd(*bcd, places, mode) : std::nullopt;
        if (rounded) PutBcd(node, *rounded); else PutNull(node);
      } else {
        // Whole numbers stay as they are.
        AssignValue(node, value);
      }
      return;
    }
    case TExpOperator::eoMod: {
      const std::int64_t divisor = IntegerOf(*arguments[1]);
      const std::int64_t dividend = IntegerOf(value);
      // A zero divisor gives NULL, and so does INT64_MIN % -1, whose quotient cannot be
      // represented. The remainder takes the dividend's sign: -7 MOD 3 is -1.
      if (divisor == 0 || (dividend == INT64_MIN && divisor == -1)) PutNull(node); else PutInteger(node, dividend % divisor);
      return;
    }
    case TExpOperator::eoAcos: PutDouble(node, std::acos(x)); return;
    case TExpOperator::eoAsin: PutDouble(node, std::asin(x)); return;
    case TExpOperator::eoAtan: PutDouble(node, std::atan(x)); return;
    case TExpOperator::eoAtan2: PutDouble(node, std::atan2(x, DoubleOf(*arguments[1]))); return;
    case TExpOperator::eoCos: PutDouble(node, std::cos(x)); return;
    // At x = 0, 1/tan(0) is infinite, so the result is NULL.
    case TExpOperator::eoCot: PutDouble(node, 1.0 / std::tan(x)); return;
    case TExpOperator::eoDegrees: PutDouble(node, x * 180.0 / std::numbers::pi); return;
    case TExpOperator::eoExp: PutDouble(node, std::exp(x)); return;
    // LOG and LOG10 of zero or a negative number give NaN, and so NULL.
    case TExpOperator::eoLog: PutDouble(node, x > 0 ? std::log(x) : NAN); return;
    case TExpOperator::eoLog10: PutDouble(node, x > 0 ? std::log10(x) : NAN); return;
    case TExpOperator::eoRadians: PutDouble(node, x * std::numbers::pi / 180.0); return;
    case TExpOperator::eoSin: PutDouble(node, std::sin(x)); return;
    case TExpOperator::eoSqrt: PutDouble(node, std::sqrt(x)); return;
    case TExpOperator::eoTan: PutDouble(node, std::tan(x)); return;
    case TExpOperator::eoPower: PutDouble(node, std::pow(x, DoubleOf(*arguments[1]))); return;
    case TExpOperator::eoCeiling: PutDouble(node, std::ceil(x)); return;
    case TExpOperator::eoFloor: PutDouble(node, std::floor(x)); return;
    // A NaN argument fails both comparisons and gives 0.
    case TExpOperator::eoSign: PutInteger(node, x < 0 ? -1 : (x > 0 ? 1 : 0)); return;
    default: PutNull(node); return;
  }
}

// Current values come first and need no argument. The rest read argument 0, which gives NULL when
// NULL, and either split a millisecond duration or extract a calendar part.
void TExpressionEvaluator::EvaluateTemporalFunction(TExpToken& node) {
  const TExpOperator op = node.op;
  // Relies on the current date, time and timestamp having the highest codes that reach this
  // method.
  if (op >= TExpOperator::eoCurrentDate) {
    const TNow now = LocalNow();
    if (op == TExpOperator::eoCurrentDate) {
      PutInteger(node, now.dayNumber);
    } else if (op == TExpOperator::eoCurrentTime) {
      PutInteger(node, now.milliseconds);
    } else {
      // Timestamps are milliseconds since day 0: the day number × kMillisecondsPerDay + the time
      // of day.
      PutDouble(node, static_cast<double>(now.dayNumber) * kMillisecondsPerDay + now.milliseconds);
    }
    return;
  }
  const TExpToken& value = *node.arguments.front();
  if (value.isNull) {
    PutNull(node);
    return;
  }
  // Codes 61 to 66 split a duration given in milliseconds.
  if (op >= TExpOperator::eoYearsFromMSecs) {
    const double milliseconds = DoubleOf(value);
    // The negated test also rejects NaN. The 9.2e18 bound stays under INT64_MAX (about 9.22e18),
    // so the cast below is defined.
    if (!(std::fabs(milliseconds) < 9.2e18)) {
      PutNull(node);
      return;
    }
    // The mapping relies on TDurationPart listing its parts from 0 in operator order; for example,
    // eoHoursFromMSecs (63) − 61 = 2.
    const auto part = static_cast<TDurationPart>(static_cast<int>(op) - static_cast<int>(TExpOperator::eoYearsFromMSecs));
    PutInteger(node, DurationPart(part, static_cast<std::int64_t>(milliseconds)));
    return;
  }
  // The same offset mapping: eoExtractHour (57) − 51 = 6, which needs TDatePart in EXTRACT order.
  const auto part = static_cast<TDatePart>(static_cast<int>(op) - static_cast<int>(TExpOperator::eoExtractYear));
  std::optional<std::int32_t> result;
  // The argument's own type decides how it is read: a date as a day number, a time as milliseconds
  // of the day, and anything else as timestamp milliseconds.
  switch (value.dataType) {
    case kTypeDate: result = DatePart(part, static_cast<std::int32_t>(IntegerOf(value))); break;
    case kTypeTime: result = TimePart(part, static_cast<std::int32_t>(IntegerOf(value))); break;
    default: result = TimestampPart(part, DoubleOf(value)); break;
  }
  if (result) PutInteger(node, *result); else PutNull(node);
}

}  // namespace kura
