// Operand rules and result types of the operators; column resolution; the condition rewriting.
#include "engine/expr/expression_verifier.h"

#include <algorithm>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/temporal_text.h"
#include "engine/storage/keys/bcd_value.h"

namespace kura {
namespace {

// Type-checks expression trees before evaluation. Verify stores the two flags that Require and
// Check read throughout the walk, then Check recurses by node kind; each Check* checks its
// operands first, tests them against the type sets the *Partners helpers derive from the left
// operand, and then sets the node's type, subtype, size and scale. Check also rewrites a Boolean
// or integer value standing as a condition into (value = TRUE). Every failure goes through RaiseAt
// to the shared TEngineErrors with the database, table and statement name. Set the resolver before
// Verify, since without one every named column is an error.
constexpr TTypeSet kDateOrTimestamp = TTypeSet::Of(tkDate, tkTimestamp);


// The right operands of = and <> (and of IN and BETWEEN) for a left operand of that type.
TTypeSet EqualityPartners(const TExpToken& left) {
  // Date and Timestamp compare with each other in either order.
  if (IsOfType(left, kDateOrTimestamp)) return kDateOrTimestamp;
  if (IsOfType(left, kCharacterTypes)) return kCharacterTypes;
  // A Boolean left takes only Boolean or integer operands, while an integer left also takes any
  // numeric one; Level = TRUE passes, but Flag = 1.5 fails.
  if (IsOfType(left, TTypeSet::Of(tkBoolean))) return TTypeSet::Of(tkBoolean) | kIntegerTypes;
  if (IsOfType(left, kIntegerTypes)) return TTypeSet::Of(tkBoolean) | kNumericTypes;
  if (IsOfType(left, kNumericTypes)) return kNumericTypes;
  if (IsOfType(left, kBinaryTypes)) return kBinaryTypes;
  if (IsOfType(left, TTypeSet::Of(tkTime))) return TTypeSet::Of(tkTime);
  // An empty set rejects every typed right operand; the test's Data = Data (a plain BLOB) gets its
  // error at the right operand.
  return {};
}

// The same for <, >, <= and >=.
TTypeSet OrderingPartners(const TExpToken& left) {
  // Numeric is tested before the = rules, so an ordered integer left loses its Boolean partner:
  // Level < TRUE fails where Level = TRUE passes.
  if (IsOfType(left, kNumericTypes)) return kNumericTypes;
  // A binary left may be ordered against any type, as in the test's Raw > 5.
  if (IsOfType(left, kBinaryTypes)) return kAllTypes;
  return EqualityPartners(left);
}

TTypeSet PlusPartners(const TExpToken& left) {
  // A date, time or timestamp plus a count; adding two temporal values fails, as in Day + Day.
  if (IsOfType(left, kTemporalTypes)) return kIntegerTypes;
  if (IsOfType(left, kCharacterTypes)) return kCharacterTypes;
  // The temporal types are allowed here so that 1 + Day passes as Day + 1 does.
  if (IsOfType(left, kIntegerTypes)) return TTypeSet::Of(tkDate, tkTime, tkTimestamp) | kNumericTypes;
  if (IsOfType(left, kNumericTypes)) return kNumericTypes;
  return {};
}

TTypeSet MinusPartners(const TExpToken& left) {
  if (IsOfType(left, TTypeSet::Of(tkDate))) return TTypeSet::Of(tkDate) | kIntegerTypes;
  if (IsOfType(left, TTypeSet::Of(tkTime))) return TTypeSet::Of(tkTime) | kIntegerTypes;
  // Only a Timestamp may have any temporal value subtracted from it; a Date takes only a Date or
  // an integer.
  if (IsOfType(left, TTypeSet::Of(tkTimestamp))) return kTemporalTypes | kIntegerTypes;
  if (IsOfType(left, kNumericTypes)) return kNumericTypes;
  return {};
}

// This range test depends on the comparison enumerators being declared contiguously from eoEqual
// to eoLessEqual.
bool IsComparison(TExpOperator op) { return op >= TExpOperator::eoEqual && op <= TExpOperator::eoLessEqual; }


// The type of an arithmetic result from two numeric operands.
void SetNumericResult(TExpToken& node, const TExpToken& left, const TExpToken& right) {
  // The widest type of either operand wins, in the order Float, BCD, LargeInt, then Integer;
  // SmallInt and Word operands therefore give Integer.
  const auto either = [&](std::uint8_t type) { return left.dataType == type || right.dataType == type; };
  if (either(kTypeFloat)) {
    SetFixedType(node, kTypeFloat);
  } else if (either(kTypeBcd)) {
    SetFixedType(node, kTypeBcd);
    // SetFixedType has just reset the scale to 0, so it must be set after that call; Amount (scale
    // 2) + Level (scale 0) gives scale 2.
    node.scale = std::max(left.scale, right.scale);
  } else if (either(kTypeLargeInt)) {
    SetFixedType(node, kTypeLargeInt);
  } else {
    SetFixedType(node, kTypeInteger);
  }
  const bool currency = left.subtype == kSubtypeCurrency || right.subtype == kSubtypeCurrency;
  // The currency subtype carries over only to a Float result, and never for MOD; Price * 2 is a
  // currency Float.
  if (currency && node.dataType == kTypeFloat && node.op != TExpOperator::eoMod) node.subtype = kSubtypeCurrency;
}

// Result types of +, -, *, / and MOD; the operands have passed their tests.
void SetArithmeticResult(TExpToken& node) {
  const TExpToken& left = *node.left;
  const TExpToken& right = *node.right;
  // When both operands are untyped, the node copies the untyped right operand and stays untyped,
  // so NULL + NULL counts as NULL for COALESCE.
  if (IsUntyped(left) || IsUntyped(right)) {
    node.TakeTypeOf(IsUntyped(left) ? right : left);
    return;
  }
  const bool leftTemporal = IsTemporalType(left.dataType);
  const bool rightTemporal = IsTemporalType(right.dataType);
  switch (node.op) {
    case TExpOperator::eoAdd:
      // Only when both are String values (FixedChar is a String subtype); the size from JoinedSize
      // has to be set after SetFixedType, which gives a String size 0.
      if (left.dataType == kTypeString && right.dataType == kTypeString) {
        SetFixedType(node, kTypeString);
        node.size = JoinedSize(left, right);
        return;
      }
      if (left.dataType == kTypeBlob || right.dataType == kTypeBlob) {
        SetFixedType(node, kTypeBlob, kSubtypeMemo);
        return;
      }
      // A date or time plus a number of days or milliseconds, in either order.
      if (leftTemporal || rightTemporal) {
        // The result takes the type of whichever operand is temporal.
        SetFixedType(node, leftTemporal ? left.dataType : right.dataType);
        return;
      }
      break;
    case TExpOperator::eoSubtract:
      if (leftTemporal) {
        if (!rightTemporal) {
          SetFixedType(node, left.dataType);
        } else {
          // Two temporal values give a difference: a Float when the left is a Timestamp, an
          // Integer for two Dates or two Times.
          SetFixedType(node, left.dataType == kTypeTimestamp ? kTypeFloat : kTypeInteger);
        }
        return;
      }
      break;
    case TExpOperator::eoDivide: {
      // Dividing an integer by an integer gives a Float (Level / 2); dividing by a BCD falls
      // through and gives BCD.
      const bool integers = IsOfType(left, kIntegerTypes) && IsOfType(right, kIntegerTypes);
      if (integers) {
        SetFixedType(node, kTypeFloat);
        return;
      }
      break;
    }
    default:
      break;
  }
  // Reached by *, MOD, / with a non-integer operand, and by + and - with no string, BLOB or
  // temporal case.
  SetNumericResult(node, left, right);
}

}  // namespace

// Types not listed return 0, which is the size SetFixedType then gives them; callers must set a
// real size afterwards.
std::int32_t FixedSizeOf(std::uint8_t type) {
  switch (type) {
    case kTypeBoolean:
    case kTypeSmallInt:
    case kTypeWord: return 2;
    case kTypeDate:
    case kTypeTime:
    case kTypeInteger: return 4;
    case kTypeFloat:
    case kTypeTimestamp:
    case kTypeLargeInt:
    case kTypeBlob: return 8;
    case kTypeBcd: return static_cast<std::int32_t>(kBcdSize);
    default: return 0;
  }
}

void SetFixedType(TExpToken& node, std::uint8_t type, std::uint8_t subtype) {
  node.dataType = type;
  node.subtype = subtype;
  node.size = FixedSizeOf(type);
  node.scale = 0;
}

std::int32_t JoinedSize(const TExpToken& left, const TExpToken& right) {
  // Each size counts a terminating zero, so it is dropped from both and added back once; 'abc' (4)
  // + '' (1) gives 3 + 0 + 1 = 4, and a size 0 operand is clamped to add nothing.
  return std::max(left.size - 1, 0) + std::max(right.size - 1, 0) + 1;
}

TExpressionVerifier::TExpressionVerifier(TEngineErrors& errors, std::uint16_t errorCode, std::string statementName)
    : errors_(errors), errorCode_(errorCode), statementName_(std::move(statementName)) {}

void TExpressionVerifier::SetNames(std::string database, std::string table) {
  database_ = std::move(database);
  table_ = std::move(table);
}

// The flags are members because Require and Check read them at every depth; the root is passed by
// reference because Check may replace it, so the final test reads the new root.
void TExpressionVerifier::Verify(std::unique_ptr<TExpToken>& root, bool requireBoolean, bool allowUntyped) {
  requireBoolean_ = requireBoolean;
  allowUntyped_ = allowUntyped;
  Check(root, true);
  // With untyped operands allowed, a root such as a lone NULL or parameter passes without being
  // Boolean.
  if (requireBoolean && root->dataType != kTypeBoolean && !(allowUntyped && IsUntyped(*root))) {
    RaiseAt("filter expression must be a boolean expression", *root);
  }
}

void TExpressionVerifier::RaiseAt(const std::string& message, const TExpToken& node) const {
  // The node's line and column go with the error; the tests show them as @line:column.
  errors_.RaiseEngineError(errorCode_, {.database = database_,
                                        .table = table_,
                                        .message = message + " in " + statementName_,
                                        .line = node.line,
                                        .column = node.column});
}

void TExpressionVerifier::RaiseType(const TExpToken& operand, TTypeSet allowed) const {
  RaiseAt("Expected " + allowed.Names() + " expression but instead found " + operand.text, operand);
}

void TExpressionVerifier::RaiseMalformed(const TExpToken& node) const {
  RaiseAt("Invalid expression " + node.text + " found ", node);
}

void TExpressionVerifier::Require(const TExpToken& operand, TTypeSet allowed) const {
  // When untyped operands are not allowed, the zero type is tested like any other type and fails
  // unless the set contains it.
  if (IsUntyped(operand) && allowUntyped_) return;
  if (!allowed.Contains(operand.dataType, operand.subtype)) RaiseType(operand, allowed);
}

void TExpressionVerifier::ConvertTemporalConstant(TExpToken& constant, std::uint8_t type) const {
  // NULL constants, non-String constants and all other nodes are left as they are, so the later
  // Require still tests them.
  if (constant.kind != TNodeKind::nkConstant || constant.dataType != kTypeString || constant.isNull) return;
  const std::string text(constant.StringValue());
  const std::uint8_t subtype = kSubtypeNone;
  if (type == kTypeDate) {
    if (const auto day = ParseDateText(text)) {
      // A Date constant stores the integer ParseDateText returns, and a Time constant stores the
      // milliseconds.
      constant.SetIntegerValue(*day);
      SetFixedType(constant, kTypeDate, subtype);
      return;
    }
  } else if (type == kTypeTime) {
    if (const auto milliseconds = ParseTimeText(text)) {
      constant.SetIntegerValue(*milliseconds);
      SetFixedType(constant, kTypeTime, subtype);
      return;
    }
  } else if (const auto stamp = ParseTimestampText(text)) {
    constant.SetFloatValue(*stamp);
    SetFixedType(constant, kTypeTimestamp, subtype);
    return;
  }
  // Text that does not parse is an error at the constant, as with Day = '31.12.2009'.
  RaiseType(constant, kTemporalTypes);
}

void TExpressionVerifier::RequireComparable(TExpToken& left, TExpToken& right, bool ordering) {
  // Converting in both directions lets the constant stand on either side, as in '13:05' < At.
  if (IsTemporalType(left.dataType)) ConvertTemporalConstant(right, left.dataType);
  if (IsTemporalType(right.dataType)) ConvertTemporalConstant(left, right.dataType);
  // Boolean and graphic BLOB left operands cannot be ordered; Flag < TRUE fails at Flag.
  Require(left, ordering ? kAllTypes - TTypeSet::Of(tkBoolean, tkGraphic) : kAllTypes);
  // An untyped left only reaches this line when untyped operands are allowed, and the right is
  // then not tested at all.
  if (IsUntyped(left)) return;
  Require(right, ordering ? OrderingPartners(left) : EqualityPartners(left));
}

void TExpressionVerifier::Check(std::unique_ptr<TExpToken>& node, bool condition) {
  // Constants and other kinds have their types already and are not checked.
  switch (node->kind) {
    case TNodeKind::nkColumn: CheckColumn(*node); break;
    case TNodeKind::nkUnary: CheckUnary(*node); break;
    case TNodeKind::nkBinary: CheckBinary(*node); break;
    case TNodeKind::nkExtended: CheckExtended(*node); break;
    case TNodeKind::nkFunction: CheckFunction(*node); break;
    default: break;
  }
  const bool standsAlone = node->kind == TNodeKind::nkColumn || node->kind == TNodeKind::nkFunction ||
                           node->kind == TNodeKind::nkConstant;
  const bool truthValue = node->dataType == kTypeBoolean || IsOfType(*node, kIntegerTypes);
  // The rewrite happens after the children are checked, so the node's type is known; comparisons
  // and other operators are never rewritten.
  if (!condition || !requireBoolean_ || !standsAlone || !truthValue) return;
  // A value standing as a condition means (value = TRUE).
  auto truth = std::make_unique<TExpToken>();
  truth->kind = TNodeKind::nkConstant;
  truth->text = "TRUE";
  truth->line = node->line;
  truth->column = node->column;
  truth->ownerQuery = node->ownerQuery;
  truth->SetBooleanValue(true);
  auto comparison = std::make_unique<TExpToken>();
  comparison->kind = TNodeKind::nkBinary;
  comparison->op = TExpOperator::eoEqual;
  comparison->text = "=";
  comparison->line = node->line;
  comparison->column = node->column;
  comparison->ownerQuery = node->ownerQuery;
  // The comparison takes the original's position and source span, so later errors and text point
  // at the value.
  comparison->sourceStart = node->sourceStart;
  comparison->sourceEnd = node->sourceEnd;
  SetFixedType(*comparison, kTypeBoolean);
  // The old node must be moved into the comparison before the comparison replaces it; node is
  // empty between these two steps.
  comparison->left = std::move(node);
  comparison->right = std::move(truth);
  node = std::move(comparison);
}

void TExpressionVerifier::CheckColumn(TExpToken& column) {
  // All columns (*) are the statement's to expand.
  if (column.columnName == "*") return;
  if (!resolver_ || !resolver_(column)) RaiseAt("Expected column name but instead found " + column.text, column);
}

void TExpressionVerifier::CheckUnary(TExpToken& node) {
  // RaiseMalformed never returns, so the dereferences below are reached only with an operand.
  if (!node.left) RaiseMalformed(node);
  const bool negation = node.op == TExpOperator::eoNot;
  // Only the operand of NOT stands as a condition; the operand of unary minus is never rewritten.
  Check(node.left, negation);
  if (negation) {
    Require(*node.left, TTypeSet::Of(tkBoolean));
    SetFixedType(node, kTypeBoolean);
    return;
  }
  Require(*node.left, kNumericTypes);
  // Unary minus keeps the operand's full type, so -Amount keeps BCD scale 2.
  node.TakeTypeOf(*node.left);
}

void TExpressionVerifier::CheckBinary(TExpToken& node) {
  if (!node.left || !node.right) RaiseMalformed(node);
  const bool logical = node.op == TExpOperator::eoAnd || node.op == TExpOperator::eoOr;
  // Only the operands of AND and OR stand as conditions, so Flag = TRUE is not rewritten again.
  Check(node.left, logical);
  Check(node.right, logical);
  TExpToken& left = *node.left;
  TExpToken& right = *node.right;
  if (logical) {
    Require(left, TTypeSet::Of(tkBoolean));
    Require(right, TTypeSet::Of(tkBoolean));
    SetFixedType(node, kTypeBoolean);
    return;
  }
  if (IsComparison(node.op)) {
    const bool ordering = node.op != TExpOperator::eoEqual && node.op != TExpOperator::eoNotEqual;
    RequireComparable(left, right, ordering);
    SetFixedType(node, kTypeBoolean);
    return;
  }
  switch (node.op) {
    case TExpOperator::eoAdd:
      Require(left, kStringTypes | kBlobTypes | kNumericTypes | kTemporalTypes);
      // The right is tested only against a typed left, since its allowed set comes from the left's
      // type.
      if (!IsUntyped(left)) Require(right, PlusPartners(left));
      break;
    case TExpOperator::eoSubtract:
      Require(left, kNumericTypes | kTemporalTypes);
      if (!IsUntyped(left)) Require(right, MinusPartners(left));
      break;
    case TExpOperator::eoMod:
      Require(left, kIntegerTypes);
      Require(right, kIntegerTypes);
      break;
    // Covers * and /, which take numeric operands only.
    default:
      Require(left, kNumericTypes);
      Require(right, kNumericTypes);
      break;
  }
  SetArithmeticResult(node);
}

void TExpressionVerifier::CheckExtended(TExpToken& node) {
  const std::size_t count = node.arguments.size();
  const bool like = node.op == TExpOperator::eoLike || node.op == TExpOperator::eoNotLike;
  const bool between = node.op == TExpOperator::eoBetween || node.op == TExpOperator::eoNotBetween;
  // Every extended operator needs a value and at least one more argument; LIKE takes at most a
  // pattern and an escape, and BETWEEN exactly two bounds.
  if (count < 2 || (like && count > 3) || (between && count != 3)) RaiseMalformed(node);
  // Arguments never stand as conditions, so no argument is rewritten.
  for (auto& argument : node.arguments) Check(argument, false);
  TExpToken& value = *node.arguments.front();
  switch (node.op) {
    case TExpOperator::eoLike:
    case TExpOperator::eoNotLike:
      // The escape argument must also be character data.
      for (const auto& argument : node.arguments) Require(*argument, kCharacterTypes);
      break;
    default:
      // BETWEEN, IN and the sub-query's column compare each item by the = rules.
      for (std::size_t i = 1; i < node.arguments.size(); ++i) RequireComparable(value, *node.arguments[i], false);
      break;
  }
  SetFixedType(node, kTypeBoolean);
}

}  // namespace kura
