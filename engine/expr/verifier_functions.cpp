// Argument rules and result types of the functions, CAST and CASE, and the unification of
// alternative results.
#include <algorithm>
#include <optional>
#include <vector>

#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/expr/string_functions.h"
#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// The upper limit of a CAST length argument, and the width given to text and byte results of
// custom functions.
constexpr std::int32_t kMaxCastLength = 512;
// The highest scale a CAST to BCD accepts; the lowest is 0.
constexpr std::uint8_t kMaxCastScale = 4;
// The size of a GUID cast's result and of CURRENT_GUID's result.
constexpr std::int32_t kGuidSize = 39;


bool IsMathFunction(TExpOperator op) {
  switch (op) {
    case TExpOperator::eoAcos: case TExpOperator::eoAsin: case TExpOperator::eoAtan: case TExpOperator::eoCos:
    case TExpOperator::eoCot: case TExpOperator::eoDegrees: case TExpOperator::eoExp: case TExpOperator::eoLog:
    case TExpOperator::eoLog10: case TExpOperator::eoRadians: case TExpOperator::eoSin: case TExpOperator::eoSqrt:
    case TExpOperator::eoTan:
      return true;
    default:
      return false;
  }
}

// Depends on enum order: every operator from eoExtractYear through eoExtractMSecond counts as an
// extract. The same holds for the range on the next line.
bool IsExtract(TExpOperator op) { return op >= TExpOperator::eoExtractYear && op <= TExpOperator::eoExtractMSecond; }
bool IsMSecsSplit(TExpOperator op) {
  return op >= TExpOperator::eoYearsFromMSecs && op <= TExpOperator::eoMSecsFromMSecs;
}

// The sources a CAST to that type takes.
TTypeSet CastSources(std::uint8_t target) {
  // Text and binary sources are accepted for every target. Date to Time and Time to Date are
  // excluded, and numbers go only to numbers, Boolean and the text and byte targets. So CAST of a
  // Date to Integer fails at Require.
  const TTypeSet binaryOrText = kStringTypes | kBinaryTypes;
  switch (target) {
    case kTypeDate: return binaryOrText | TTypeSet::Of(tkDate, tkTimestamp);
    case kTypeTime: return binaryOrText | TTypeSet::Of(tkTime, tkTimestamp);
    case kTypeTimestamp: return binaryOrText | kTemporalTypes;
    case kTypeString:
    case kTypeBlob:
    case kTypeBytes:
    case kTypeVarBytes: return kAllTypes;
    // Numeric and Boolean targets, and any type not listed above.
    default: return binaryOrText | TTypeSet::Of(tkBoolean) | kNumericTypes;
  }
}

// The value of a constant integer argument, if it is one.
std::optional<std::int64_t> ConstantInteger(const TExpToken& node) {
  // Returns nothing for non-constants, NULL constants and non-integer constants. Callers then
  // raise their own message.
  if (node.kind != TNodeKind::nkConstant || node.isNull || !IsOfType(node, kIntegerTypes)) return std::nullopt;
  return IntegerOf(node);
}

struct TArgumentRange {
  std::size_t least;
  std::size_t most;
};

// How many arguments a function node of the parser has.
TArgumentRange ArgumentsOf(TExpOperator op) {
  // SIZE_MAX means no upper limit on the number of arguments.
  constexpr std::size_t kAny = SIZE_MAX;
  // Aggregates occupy the enum range eoSum..eoStdDev and take exactly one argument.
  if (op >= TExpOperator::eoSum && op <= TExpOperator::eoStdDev) return {1, 1};
  if (IsExtract(op) || IsMSecsSplit(op) || IsMathFunction(op)) return {1, 1};
  switch (op) {
    case TExpOperator::eoSubstring: return {2, 3};
    case TExpOperator::eoReplace:
    case TExpOperator::eoIf:
    case TExpOperator::eoIfNull: return {3, 3};
    case TExpOperator::eoPosition:
    case TExpOperator::eoOccurs:
    case TExpOperator::eoTrimLeading:
    case TExpOperator::eoTrimTrailing:
    case TExpOperator::eoTrimBoth:
    case TExpOperator::eoLeft:
    case TExpOperator::eoRight:
    case TExpOperator::eoRepeat:
    case TExpOperator::eoConcat:
    case TExpOperator::eoMod:
    case TExpOperator::eoAtan2:
    case TExpOperator::eoPower:
    case TExpOperator::eoTextSearch:
    case TExpOperator::eoTextOccurs:
    case TExpOperator::eoNullIf:
    // CASE always has two arguments: a node of conditions and a node of results. CheckCase checks
    // their contents.
    case TExpOperator::eoCase: return {2, 2};
    // CAST takes the value, then an optional length, then an optional scale.
    case TExpOperator::eoCast: return {1, 3};
    case TExpOperator::eoRound:
    case TExpOperator::eoTruncate: return {1, 2};
    case TExpOperator::eoRand: return {0, 1};
    case TExpOperator::eoPi:
    case TExpOperator::eoCurrentDate:
    case TExpOperator::eoCurrentTime:
    case TExpOperator::eoCurrentTimestamp:
    case TExpOperator::eoCurrentGuid: return {0, 0};
    case TExpOperator::eoCoalesce: return {1, kAny};
    case TExpOperator::eoCustom: return {0, kAny};
    // Covers every operator not listed, including UPPER, LOWER, LENGTH, ABS, SIGN, CEILING, FLOOR
    // and the identity functions.
    default: return {1, 1};
  }
}

}  // namespace

// The count check comes first, so later code can index every required argument directly. Optional
// arguments go through `require`, which skips indexes beyond the count.
void TExpressionVerifier::CheckFunction(TExpToken& node) {
  const TArgumentRange range = ArgumentsOf(node.op);
  if (node.arguments.size() < range.least || node.arguments.size() > range.most) RaiseMalformed(node);
  // CASE checks its nested condition and result nodes itself, so it leaves before the general
  // Check of arguments.
  if (node.op == TExpOperator::eoCase) {
    CheckCase(node);
    return;
  }
  if (node.op == TExpOperator::eoLastAutoInc || node.op == TExpOperator::eoIdentCurrent) {
    // The table is named by a text constant or by a bare name, which is no column.
    TExpToken& table = *node.arguments.front();
    // A name without a correlation name becomes a text constant holding that name, so both
    // spellings reach the same check.
    if (table.kind == TNodeKind::nkColumn && table.correlationName.empty()) {
      table.kind = TNodeKind::nkConstant;
      table.SetStringValue(table.columnName);
    }
    if (table.kind != TNodeKind::nkConstant) RaiseType(table, kStringTypes);
    Require(table, kStringTypes);
    SetFixedType(node, kTypeInteger);
    return;
  }
  // Arguments are checked before their types are required, because Require reads the types that
  // Check assigns.
  for (auto& argument : node.arguments) Check(argument, false);
  std::vector<TExpToken*> arguments;
  for (const auto& argument : node.arguments) arguments.push_back(argument.get());
  // Skips an absent optional argument, such as SUBSTRING's length or ROUND's places.
  const auto require = [&](std::size_t i, TTypeSet allowed) {
    if (i < arguments.size()) Require(*arguments[i], allowed);
  };
  const TExpOperator op = node.op;
  if (op >= TExpOperator::eoSum && op <= TExpOperator::eoStdDev) {
    CheckAggregate(node);
    return;
  }
  if (IsExtract(op)) {
    // A text constant is a date, a time or a timestamp, whichever it reads as.
    TExpToken& value = *arguments[0];
    // Tries Date, then Time, then Timestamp, keeping the first that converts; only Timestamp's
    // failure is rethrown. '13:05' fails as a date and is taken as a time.
    if (value.kind == TNodeKind::nkConstant && value.dataType == kTypeString && !value.isNull) {
      for (const std::uint8_t type : {kTypeDate, kTypeTime, kTypeTimestamp}) {
        try {
          ConvertTemporalConstant(value, type);
          break;
        } catch (const EKuraEngineError&) {
          if (type == kTypeTimestamp) throw;
        }
      }
    }
    require(0, kTemporalTypes);
    SetFixedType(node, kTypeInteger);
    return;
  }
  if (IsMathFunction(op)) {
    require(0, kNumericTypes);
    SetFixedType(node, kTypeFloat);
    return;
  }
  if (IsMSecsSplit(op)) {
    require(0, kNumericTypes);
    SetFixedType(node, kTypeInteger);
    return;
  }
  switch (op) {
    case TExpOperator::eoUpper:
    case TExpOperator::eoLower:
      require(0, kCharacterTypes);
      // Keeps the text's type and size. A Blob result is given the Memo subtype.
      node.TakeTypeOf(*arguments[0]);
      if (node.dataType == kTypeBlob) SetFixedType(node, kTypeBlob, kSubtypeMemo);
      break;
    case TExpOperator::eoSubstring:
      require(0, kCharacterTypes);
      require(1, kIntegerTypes);
      require(2, kIntegerTypes);
      node.TakeTypeOf(*arguments[0]);
      break;
    case TExpOperator::eoReplace:
      for (std::size_t i = 0; i < 3; ++i) require(i, kCharacterTypes);
      // The result has the type of the third argument.
      node.TakeTypeOf(*arguments[2]);
      break;
    case TExpOperator::eoPosition:
    case TExpOperator::eoOccurs:
      require(0, kCharacterTypes);
      require(1, kCharacterTypes);
      SetFixedType(node, kTypeInteger);
      break;
    case TExpOperator::eoTrimLeading:
    case TExpOperator::eoTrimTrailing:
    case TExpOperator::eoTrimBoth:
      require(0, kCharacterTypes);
      require(1, kCharacterTypes);
      // The result has the type of the second argument.
      node.TakeTypeOf(*arguments[1]);
      break;
    case TExpOperator::eoLength:
      require(0, kCharacterTypes);
      SetFixedType(node, kTypeInteger);
      break;
    case TExpOperator::eoLeft:
    case TExpOperator::eoRight:
      require(0, kCharacterTypes);
      require(1, kIntegerTypes);
      node.TakeTypeOf(*arguments[0]);
      break;
    case TExpOperator::eoRepeat: {
      require(0, kCharacterTypes);
      require(1, kIntegerTypes);
      SetFixedType(node, kTypeString);
      const std::optional<std::int64_t> count = ConstantInteger(*arguments[1]);
      const std::int64_t size = arguments[0]->size;
      // The result is (size − 1) × count + 1 with the count clamped at 0. For a size-11 text
      // repeated 3 times that is 31. The result is capped at kMaxExpressionTextBytes + 1. A count
      // that is not constant keeps the argument's size.
      const std::int64_t repeated =
          count ? std::min<std::int64_t>((size - 1) * std::clamp<std::int64_t>(*count, 0, kMaxExpressionTextBytes) + 1,
                                         kMaxExpressionTextBytes + 1)
                : size;
      // At least 1, room for the terminating zero, for example when the count is 0.
      node.size = static_cast<std::int32_t>(std::max<std::int64_t>(repeated, 1));
      break;
    }
    case TExpOperator::eoConcat: {
      // As +: two texts make a text as long as both, a Memo makes a Memo.
      require(0, kCharacterTypes);
      require(1, kCharacterTypes);
      const bool memo = arguments[0]->dataType == kTypeBlob || arguments[1]->dataType == kTypeBlob;
      SetFixedType(node, memo ? kTypeBlob : kTypeString, memo ? kSubtypeMemo : kSubtypeNone);
      // A Memo has no size to add, so only two texts get a joined size.
      if (!memo) node.size = JoinedSize(*arguments[0], *arguments[1]);
      break;
    }
    case TExpOperator::eoCast:
      CheckCast(node);
      break;
    case TExpOperator::eoIf:
      // The condition is not unified; only the two results are, and they decide the type.
      require(0, TTypeSet::Of(tkBoolean) | kIntegerTypes);
      Unify(node, std::span(arguments).subspan(1), "IF");
      break;
    case TExpOperator::eoIfNull:
      // The result type comes only from the second and third arguments; the first is not unified.
      Unify(node, std::span(arguments).subspan(1), "IFNULL");
      break;
    case TExpOperator::eoCoalesce:
      Unify(node, arguments, "COALESCE");
      break;
    case TExpOperator::eoNullIf:
      Unify(node, arguments, "NULLIF");
      break;
    case TExpOperator::eoAbs:
    case TExpOperator::eoRound:
    case TExpOperator::eoTruncate:
      require(0, kNumericTypes);
      require(1, kIntegerTypes);
      node.TakeTypeOf(*arguments[0]);
      break;
    case TExpOperator::eoMod:
      require(0, kIntegerTypes);
      require(1, kIntegerTypes);
      // LargeInt if either operand is LargeInt, otherwise Integer.
      SetFixedType(node, arguments[0]->dataType == kTypeLargeInt || arguments[1]->dataType == kTypeLargeInt
                         ? kTypeLargeInt
                         : kTypeInteger);
      break;
    case TExpOperator::eoAtan2:
    case TExpOperator::eoPower:
      require(0, kNumericTypes);
      require(1, kNumericTypes);
      SetFixedType(node, kTypeFloat);
      break;
    case TExpOperator::eoCeiling:
    case TExpOperator::eoFloor:
      require(0, kNumericTypes);
      SetFixedType(node, kTypeLargeInt);
      break;
    case TExpOperator::eoRand:
      require(0, kIntegerTypes);
      SetFixedType(node, kTypeFloat);
      break;
    case TExpOperator::eoSign:
      require(0, kNumericTypes);
      SetFixedType(node, kTypeInteger);
      break;
    case TExpOperator::eoTextSearch:
    case TExpOperator::eoTextOccurs:
      require(0, kCharacterTypes);
      // The second argument must be a column node; its type is not checked.
      if (arguments[1]->kind != TNodeKind::nkColumn) {
        RaiseAt("Expected column name but instead found " + arguments[1]->text, *arguments[1]);
      }
      SetFixedType(node, op == TExpOperator::eoTextSearch ? kTypeBoolean : kTypeInteger);
      break;
    case TExpOperator::eoCurrentGuid:
      SetFixedType(node, kTypeString);
      node.size = kGuidSize;
      break;
    case TExpOperator::eoCustom:
      // Arguments are taken over into the declared parameter types when called; a text
      // or byte result may be as long as any field's.
      node.size = FixedSizeOf(node.dataType);
      if (node.dataType == kTypeString) node.size = kMaxCastLength + 1;
      if (node.dataType == kTypeBytes || node.dataType == kTypeVarBytes) node.size = kMaxCastLength;
      break;
    default:
      // PI and the CURRENT_ values: fixed by the parser.
      break;
  }
}

void TExpressionVerifier::CheckAggregate(TExpToken& node) {
  TExpToken& argument = *node.arguments.front();
  // A "*" column, as in COUNT(*), counts as untyped.
  const bool untyped = IsUntyped(argument) || argument.columnName == "*";
  switch (node.op) {
    case TExpOperator::eoCount:
      // COUNT is Integer whatever its argument.
      SetFixedType(node, kTypeInteger);
      return;
    case TExpOperator::eoMin:
    case TExpOperator::eoMax:
      Require(argument, kStringTypes | kNumericTypes | kTemporalTypes);
      if (untyped) {
        SetFixedType(node, kTypeFloat);
      } else {
        node.TakeTypeOf(argument);
        // The AutoInc subtype is dropped, so a MIN or MAX result is a plain Integer.
        if (node.subtype == kSubtypeAutoInc) node.subtype = kSubtypeNone;
      }
      return;
    case TExpOperator::eoStdDev:
      Require(argument, kNumericTypes);
      SetFixedType(node, kTypeFloat);
      return;
    default:
      // AVG also accepts temporal values; the other aggregates here accept only numbers.
      Require(argument, node.op == TExpOperator::eoAvg ? kNumericTypes | kTemporalTypes : kNumericTypes);
      if (untyped) {
        SetFixedType(node, kTypeFloat);
      } else if (argument.dataType == kTypeSmallInt || argument.dataType == kTypeWord) {
        SetFixedType(node, kTypeInteger);
      } else if (argument.dataType == kTypeInteger) {
        SetFixedType(node, kTypeLargeInt);
      } else {
        node.TakeTypeOf(argument);
      }
      return;
  }
}

void TExpressionVerifier::CheckCast(TExpToken& node) {
  const TExpToken& source = *node.arguments[0];
  // The target type is already on the node, so the source is checked against it first.
  Require(source, CastSources(node.dataType));
  const auto lengthArgument = [&](std::int32_t limit) -> std::optional<std::int32_t> {
    if (node.arguments.size() < 2) return std::nullopt;
    const std::optional<std::int64_t> length = ConstantInteger(*node.arguments[1]);
    // The length must be a constant integer between 1 and `limit`; anything else raises.
    if (!length || *length < 1 || *length > limit) {
      RaiseAt("Length argument must be greater than 0 and less than or equal to 512", *node.arguments[1]);
    }
    return static_cast<std::int32_t>(*length);
  };
  switch (node.dataType) {
    case kTypeString:
      if (node.subtype == kSubtypeGuid) {
        node.size = kGuidSize;
      } else if (node.subtype == kSubtypeWideString) {
        const auto length = lengthArgument(kMaxCastLength / 2);
        // Two bytes per character plus the terminator, so length 10 gives 21. Without a length the
        // source's size is kept. The limit is half of kMaxCastLength.
        node.size = length ? 2 * *length + 1 : source.size;
      } else {
        const auto length = lengthArgument(kMaxCastLength);
        // Length 10 gives 11 bytes, counting the terminator.
        node.size = length ? *length + 1 : source.size;
      }
      break;
    case kTypeBytes:
    case kTypeVarBytes: {
      const auto length = lengthArgument(kMaxCastLength);
      // Byte fields have no terminator, so the size is the length itself.
      node.size = length ? *length : source.size;
      break;
    }
    case kTypeBcd: {
      node.size = FixedSizeOf(kTypeBcd);
      // Without a third argument the node keeps the scale it already has.
      if (node.arguments.size() >= 3) {
        const std::optional<std::int64_t> scale = ConstantInteger(*node.arguments[2]);
        if (!scale || *scale < 0 || *scale > kMaxCastScale) {
          RaiseAt("Scale argument must be an integer less than or equal to 4 but greater than or equal to 0",
                  *node.arguments[2]);
        }
        node.scale = static_cast<std::uint8_t>(*scale);
      }
      break;
    }
    default:
      node.size = FixedSizeOf(node.dataType);
      break;
  }
}

void TExpressionVerifier::CheckCase(TExpToken& node) {
  TExpToken& whens = *node.arguments[0];
  TExpToken& thens = *node.arguments[1];
  // One result per condition, and the ELSE result (or NULL) last.
  if (whens.arguments.empty() || thens.arguments.size() != whens.arguments.size() + 1) RaiseMalformed(node);
  for (auto& condition : whens.arguments) {
    Check(condition, false);
    // Each condition must be Boolean or an integer, as IF's condition is.
    Require(*condition, TTypeSet::Of(tkBoolean) | kIntegerTypes);
  }
  for (auto& result : thens.arguments) Check(result, false);
  std::vector<TExpToken*> results;
  for (const auto& result : thens.arguments) results.push_back(result.get());
  Unify(node, results, "CASE..THEN");
}

void TExpressionVerifier::Unify(TExpToken& node, std::span<TExpToken* const> candidates, std::string_view name) {
  const auto isNullConstant = [](const TExpToken* candidate) {
    return candidate->kind == TNodeKind::nkConstant && candidate->isNull && IsUntyped(*candidate);
  };
  const auto nonNullMissing = [&] {
    RaiseAt("At least one of the " + std::string(name) + " expression arguments must be a non-NULL value", node);
  };
  // Raises when every candidate is an untyped NULL constant.
  if (std::ranges::all_of(candidates, isNullConstant)) nonNullMissing();
  // Neighbours must take each other's values; an untyped one takes any.
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    TExpToken& left = *candidates[i - 1];
    TExpToken& right = *candidates[i];
    if (IsUntyped(left) || IsUntyped(right)) continue;
    RequireComparable(left, right, false);
  }
  const TExpToken* chosen = nullptr;
  for (const TExpToken* candidate : candidates) {
    if (IsUntyped(*candidate)) continue;
    // The first typed candidate is chosen, then replaced by any later one with a larger size or a
    // larger scale. String results of sizes 11 and 21 give 21.
    if (chosen == nullptr || candidate->size > chosen->size || candidate->scale > chosen->scale) chosen = candidate;
  }
  // Untyped results other than NULL itself (NULL + NULL) give no type either.
  if (chosen == nullptr) nonNullMissing();
  node.TakeTypeOf(*chosen);
}

}  // namespace kura
