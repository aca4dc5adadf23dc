// Evaluation of columns, operators and comparisons with the NULL rules.
#include "engine/expr/expression_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/common/engine_error_codes.h"
#include "engine/expr/like_match.h"
#include "engine/expr/node_values.h"
#include "engine/expr/text_compare.h"
#include "engine/expr/type_sets.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// Products of two fixed-point BCD values need twice their width before they are scaled back.
__extension__ using TWideInteger = __int128;

// Strings and memo blobs compare and join as text.
bool IsCharacter(const TExpToken& node) {
  return node.dataType == kTypeString || (node.dataType == kTypeBlob && node.subtype == kSubtypeMemo);
}

bool IsInteger(const TExpToken& node) { return kIntegerTypes.Contains(node.dataType, node.subtype); }

int Sign(auto difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// -1, 0 or 1 without a subtraction that could overflow.
template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Anything other than the five listed operators is read as >=.
bool Holds(TExpOperator op, int order) {
  switch (op) {
    case TExpOperator::eoEqual: return order == 0;
    case TExpOperator::eoNotEqual: return order != 0;
    case TExpOperator::eoLess: return order < 0;
    case TExpOperator::eoGreater: return order > 0;
    case TExpOperator::eoLessEqual: return order <= 0;
    default: return order >= 0;
  }
}

// Writes the 16-bit value 1 or 0 in little-endian order and clears the null flag. The node's type
// is left as it is.
void PutBoolean(TExpToken& node, bool value) {
  node.Value()[0] = value ? 1 : 0;
  node.Value()[1] = 0;
  node.isNull = false;
}

// NULL counts as false, as does any value whose integer reading is 0.
bool TruthOf(const TExpToken& node) { return !node.isNull && IntegerOf(node) != 0; }

}  // namespace

void TExpressionEvaluator::Evaluate(TExpToken& node) {
  switch (node.kind) {
    case TNodeKind::nkConstant:
      return;
    case TNodeKind::nkColumn:
      // All columns (COUNT(*)) stand for the row itself.
      if (node.columnName == "*") {
        node.isNull = false;
        return;
      }
      // Without a row source a column cannot be read, so an engine error is raised.
      if (!rowSource_) {
        errors_.RaiseEngineError(kErrSqlParse,
                                 {.message = "Internal error: Column \"" + node.columnName + "\" specified illegally"});
      }
      rowSource_(node);
      return;
    case TNodeKind::nkUnary:
      Evaluate(*node.left);
      if (node.op == TExpOperator::eoNot) {
        // NOT reads NULL as false, so NOT of a NULL operand is true rather than NULL.
        PutBoolean(node, !TruthOf(*node.left));
      } else if (node.left->isNull) {
        PutNull(node);
      } else if (node.op == TExpOperator::eoPlusSign) {
        node.CopyValueFrom(*node.left);
      } else if (node.dataType == kTypeBcd) {
        const std::optional<TBcdValue> value = BcdOf(*node.left);
        if (value) PutBcd(node, TBcdValue{-value->scaled}); else PutNull(node);
      } else if (node.dataType == kTypeFloat) {
        PutDouble(node, -DoubleOf(*node.left));
      } else {
        PutInteger(node, -IntegerOf(*node.left));
      }
      return;
    case TNodeKind::nkBinary:
      EvaluateBinary(node);
      return;
    case TNodeKind::nkPrefixCompare:
      EvaluatePrefixCompare(node);
      return;
    case TNodeKind::nkExtended:
      EvaluateExtended(node);
      return;
    case TNodeKind::nkFunction:
      EvaluateFunction(node);
      return;
    default:
      return;
  }
}

bool TExpressionEvaluator::IsTrue(TExpToken& root) {
  Evaluate(root);
  return TruthOf(root);
}

// Returns -1, 0 or 1 for left against right, or nullopt for a NULL operand. The checks run in
// order: text, NULL, boolean, bytes, mixed temporal types, integers, BCD, and finally doubles.
std::optional<int> TExpressionEvaluator::Compare(const TExpToken& left, const TExpToken& right) const {
  // The text check comes before the NULL check, so a NULL compared with a text orders as empty:
  // NULL < 'a', and NULL against '' gives 0.
  if (IsCharacter(left) || IsCharacter(right)) {
    // A NULL text orders as the empty text.
    return CompareTexts(localeId_, TextOf(left), TextOf(right), false);
  }
  if (left.isNull || right.isNull) return std::nullopt;
  if (left.dataType == kTypeBoolean || right.dataType == kTypeBoolean) {
    return Order(IntegerOf(left) != 0, IntegerOf(right) != 0);
  }
  if (left.dataType == kTypeBytes || left.dataType == kTypeVarBytes) {
    // Compares the common length first, then the shorter value orders first; bytes "ab" against
    // "abc" gives -1.
    const auto size = static_cast<std::size_t>(std::min(left.size, right.size));
    const int bytes = std::memcmp(left.Value().data(), right.Value().data(), size);
    return bytes != 0 ? Sign(bytes) : Order(left.size, right.size);
  }
  // Different temporal types, such as a date against a timestamp, are both brought to timestamp
  // milliseconds.
  if (IsTemporalType(left.dataType) && left.dataType != right.dataType) return Order(TimestampOf(left), TimestampOf(right));
  if (IsInteger(left) && IsInteger(right)) return Order(IntegerOf(left), IntegerOf(right));
  if (left.dataType == kTypeBcd || right.dataType == kTypeBcd) {
    const std::optional<TBcdValue> a = BcdOf(left);
    const std::optional<TBcdValue> b = BcdOf(right);
    // If either value does not convert to BCD, the comparison falls through to doubles.
    if (a && b) return Order(a->scaled, b->scaled);
  }
  return Order(DoubleOf(left), DoubleOf(right));
}

bool TExpressionEvaluator::Equal(const TExpToken& left, const TExpToken& right) const {
  // Two NULLs are equal here and a NULL never equals a value. So a NULL text and '' are unequal
  // even though Compare orders them alike.
  if (left.isNull || right.isNull) return left.isNull && right.isNull;
  const std::optional<int> order = Compare(left, right);
  return order && *order == 0;
}

void TExpressionEvaluator::EvaluateBinary(TExpToken& node) {
  TExpToken& left = *node.left;
  TExpToken& right = *node.right;
  switch (node.op) {
    case TExpOperator::eoAnd:
      // The right operand is not evaluated once the left one decides.
      PutBoolean(node, IsTrue(left) && IsTrue(right));
      return;
    case TExpOperator::eoOr:
      // OR also short-circuits: a true left operand skips the right.
      PutBoolean(node, IsTrue(left) || IsTrue(right));
      return;
    case TExpOperator::eoEqual:
    case TExpOperator::eoNotEqual:
      Evaluate(left);
      Evaluate(right);
      // <> is the negation of Equal, so NULL <> 1 is true and NULL <> NULL is false.
      PutBoolean(node, Equal(left, right) == (node.op == TExpOperator::eoEqual));
      return;
    case TExpOperator::eoLess:
    case TExpOperator::eoGreater:
    case TExpOperator::eoLessEqual:
    case TExpOperator::eoGreaterEqual: {
      Evaluate(left);
      Evaluate(right);
      const std::optional<int> order = Compare(left, right);
      // Any ordering test with a NULL non-text operand is false.
      PutBoolean(node, order && Holds(node.op, *order));
      return;
    }
    default:
      Evaluate(left);
      Evaluate(right);
      EvaluateArithmetic(node);
      return;
  }
}

void TExpressionEvaluator::EvaluateArithmetic(TExpToken& node) {
  const TExpToken& left = *node.left;
  const TExpToken& right = *node.right;
  if (node.op == TExpOperator::eoAdd && IsCharacter(node)) {
    // Texts join, a NULL one counting as empty.
    PutJoinedText(node, TextOf(left), TextOf(right));
    return;
  }
  if (left.isNull || right.isNull) {
    PutNull(node);
    return;
  }
  const TExpOperator op = node.op;
  if (IsTemporalType(left.dataType) || IsTemporalType(right.dataType)) {
    // A float result, or two temporal operands, means a difference rather than a shift.
    if (node.dataType == kTypeFloat || (IsTemporalType(left.dataType) && IsTemporalType(right.dataType))) {
      // Differences: days between dates, milliseconds between times and timestamps.
      if (left.dataType == kTypeTimestamp) {
        // A timestamp on the left gives a millisecond difference; otherwise the integers subtract,
        // so two dates give days and two times give milliseconds.
        PutDouble(node, TimestampOf(left) - TimestampOf(right));
      } else {
        PutInteger(node, IntegerOf(left) - IntegerOf(right));
      }
      return;
    }
    const TExpToken& moment = IsTemporalType(left.dataType) ? left : right;
    const TExpToken& amount = IsTemporalType(left.dataType) ? right : left;
    // The other operand counts units of the moment: days for a date, milliseconds for a time or a
    // timestamp. Subtraction negates it.
    const std::int64_t delta = op == TExpOperator::eoSubtract ? -IntegerOf(amount) : IntegerOf(amount);
    if (moment.dataType == kTypeTimestamp) {
      PutDouble(node, DoubleOf(moment) + static_cast<double>(delta));
    } else if (moment.dataType == kTypeTime) {
      // A time of day stays within its day.
      const std::int64_t milliseconds = (IntegerOf(moment) + delta) % kMillisecondsPerDay;
      PutInteger(node, milliseconds < 0 ? milliseconds + kMillisecondsPerDay : milliseconds);
    } else {
      PutInteger(node, IntegerOf(moment) + delta);
    }
    return;
  }
  if (node.dataType == kTypeFloat) {
    const double a = DoubleOf(left);
    const double b = DoubleOf(right);
    switch (op) {
      case TExpOperator::eoAdd: PutDouble(node, a + b); return;
      case TExpOperator::eoSubtract: PutDouble(node, a - b); return;
      case TExpOperator::eoMultiply: PutDouble(node, a * b); return;
      default:
        // Division by zero gives NULL.
        if (b == 0) PutNull(node); else PutDouble(node, a / b);
        return;
    }
  }
  if (node.dataType == kTypeBcd) {
    const std::optional<TBcdValue> a = BcdOf(left);
    const std::optional<TBcdValue> b = BcdOf(right);
    if (!a || !b || (op == TExpOperator::eoDivide && b->scaled == 0)) {
      PutNull(node);
      return;
    }
    const TWideInteger x = a->scaled;
    const TWideInteger y = b->scaled;
    TWideInteger result = 0;
    switch (op) {
      case TExpOperator::eoAdd: result = x + y; break;
      case TExpOperator::eoSubtract: result = x - y; break;
      // Both operands carry the factor kScale, so their product carries it twice and is divided by
      // kScale once. The 128-bit width keeps the product from overflowing first.
      case TExpOperator::eoMultiply: result = x * y / TBcdValue::kScale; break;
      // The dividend is scaled up before dividing, so the quotient keeps its fraction digits.
      default: result = x * TBcdValue::kScale / y; break;
    }
    // A result outside the 64-bit range gives NULL.
    if (result > INT64_MAX || result < INT64_MIN) {
      PutNull(node);
    } else {
      PutBcd(node, TBcdValue{static_cast<std::int64_t>(result)});
    }
    return;
  }
  const std::int64_t a = IntegerOf(left);
  const std::int64_t b = IntegerOf(right);
  std::int64_t result = 0;
  bool overflow = false;
  switch (op) {
    case TExpOperator::eoAdd: overflow = __builtin_add_overflow(a, b, &result); break;
    case TExpOperator::eoSubtract: overflow = __builtin_sub_overflow(a, b, &result); break;
    case TExpOperator::eoMultiply: overflow = __builtin_mul_overflow(a, b, &result); break;
    default:
      // MOD: the remainder of truncating division, with the dividend's sign.
      if (b == 0 || (a == INT64_MIN && b == -1)) {
        PutNull(node);
        return;
      }
      result = a % b;
      break;
  }
  // A result beyond its type is no value.
  if (overflow) PutNull(node); else PutInteger(node, result);
}

void TExpressionEvaluator::EvaluateExtended(TExpToken& node) {
  // The tested value is argument 0; the other arguments depend on the operator, and each is
  // evaluated only when needed.
  TExpToken& value = *node.arguments[0];
  Evaluate(value);
  bool result = false;
  switch (node.op) {
    case TExpOperator::eoLike:
    case TExpOperator::eoNotLike: {
      TExpToken& pattern = *node.arguments[1];
      Evaluate(pattern);
      std::optional<char> escape;
      if (node.arguments.size() > 2) {
        Evaluate(*node.arguments[2]);
        const std::string_view text = TextOf(*node.arguments[2]);
        // Only the first byte of the escape text is used; an empty escape text means no escape.
        if (!text.empty()) escape = text.front();
      }
      // A NULL value or pattern never matches, so NOT LIKE gives true for it.
      const bool matches = !value.isNull && !pattern.isNull && LikeMatches(TextOf(value), TextOf(pattern), escape, localeId_);
      result = matches == (node.op == TExpOperator::eoLike);
      break;
    }
    case TExpOperator::eoBetween:
    case TExpOperator::eoNotBetween: {
      TExpToken& low = *node.arguments[1];
      TExpToken& high = *node.arguments[2];
      // The high bound is evaluated only when the value is at least the low one. A NULL value is
      // outside, so NOT BETWEEN gives true for it.
      Evaluate(low);
      std::optional<int> order = Compare(value, low);
      bool inside = order && *order >= 0;
      if (inside) {
        Evaluate(high);
        order = Compare(value, high);
        inside = order && *order <= 0;
      }
      result = inside == (node.op == TExpOperator::eoBetween);
      break;
    }
    case TExpOperator::eoIn:
    case TExpOperator::eoNotIn: {
      bool found = false;
      // Stops at the first match, and later list items are not evaluated. Because Equal pairs
      // NULLs, NULL IN (NULL) is true.
      for (std::size_t i = 1; i < node.arguments.size() && !found; ++i) {
        Evaluate(*node.arguments[i]);
        found = Equal(value, *node.arguments[i]);
      }
      result = found == (node.op == TExpOperator::eoIn);
      break;
    }
    default: {
      // Sub-query membership comes from the hook; without one nothing is found.
      const bool found = hooks_.subQueryContains && hooks_.subQueryContains(*node.arguments[1], value);
      result = found == (node.op == TExpOperator::eoInSubQuery);
      break;
    }
  }
  PutBoolean(node, result);
}

// Compares the two texts over the node's prefix length, case-insensitively when caseInsensitive is
// set. Two NULLs are equal and one NULL is unequal.
void TExpressionEvaluator::EvaluatePrefixCompare(TExpToken& node) {
  TExpToken& left = *node.left;
  TExpToken& right = *node.right;
  Evaluate(left);
  Evaluate(right);
  bool equal = false;
  if (left.isNull || right.isNull) {
    equal = left.isNull && right.isNull;
  } else {
    // A prefix length of 0 compares the whole texts.
    const std::size_t prefix = node.prefixLength > 0 ? static_cast<std::size_t>(node.prefixLength) : std::string_view::npos;
    equal = CompareTexts(localeId_, TextOf(left), TextOf(right), node.caseInsensitive, prefix) == 0;
  }
  PutBoolean(node, equal == (node.op == TExpOperator::eoEqual));
}

}  // namespace kura
