/*
 * Maps engine type and subtype codes to framework field types and back, with a size that carries
 * the declared length for strings and byte fields and the scale for BCD. The two directions are
 * not exact inverses: some framework types share one engine code, and type 17 (the code of
 * ftCursor) has no framework type on the way back. Any code either switch does not list gives an
 * empty result: ftUnknown with size 0 one way, type and subtype 0 the other.
 */
#include "components/data_type_mapping.h"

#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

using platform::TFieldType;

// Engine types 13, 17, 19 to 23 have no field of their own in this engine; they map as
// the framework's types of those numbers did.
constexpr std::uint8_t kTypeCursor = 17;
constexpr std::uint8_t kTypeLargeIntAlias = 19;
constexpr std::uint8_t kTypeIntegerAlias = 13;
constexpr std::uint8_t kTypeAdt = 20;
constexpr std::uint8_t kTypeArray = 21;
constexpr std::uint8_t kTypeReference = 22;
constexpr std::uint8_t kTypeDataSet = 23;
// Memo subtypes besides kSubtypeMemo.
constexpr std::uint8_t kSubtypeFormattedMemo = 24;
constexpr std::uint8_t kSubtypeMemoAlias = 33;

// Picks the kind of string from the subtype; any other subtype, kSubtypeNone included, gives
// ftString. Used for string fields and for byte fields that carry a string subtype.
TFieldType StringTypeOf(std::uint8_t subtype) noexcept {
  switch (subtype) {
    case kSubtypeFixedChar: return TFieldType::ftFixedChar;
    case kSubtypeWideString: return TFieldType::ftWideString;
    case kSubtypeGuid: return TFieldType::ftGuid;
    default: return TFieldType::ftString;
  }
}

}  // namespace

// Only the string, bytes and varbytes branches pass declaredSize and only BCD passes scale; every
// other branch leaves size at its default of 0.
TFrameworkFieldType FrameworkTypeOf(std::uint8_t type, std::uint8_t subtype, std::uint16_t declaredSize,
                                    std::uint8_t scale) noexcept {
  switch (type) {
    case kTypeString:
      return {StringTypeOf(subtype), declaredSize};
    case kTypeDate:
      return {TFieldType::ftDate};
    case kTypeBlob:
      // Three memo subtypes read as ftMemo; for example (3, 24) and (3, 22) both give ftMemo.
      if (subtype == kSubtypeMemo || subtype == kSubtypeFormattedMemo || subtype == kSubtypeMemoAlias) {
        return {TFieldType::ftMemo};
      }
      // Graphic is the one other blob subtype told apart; any unknown subtype, such as 99, reads
      // as a plain ftBlob.
      return {subtype == kSubtypeGraphic ? TFieldType::ftGraphic : TFieldType::ftBlob};
    case kTypeBoolean:
      return {TFieldType::ftBoolean};
    case kTypeSmallInt:
      return {TFieldType::ftSmallint};
    case kTypeInteger:
      return {subtype == kSubtypeAutoInc ? TFieldType::ftAutoInc : TFieldType::ftInteger};
    case kTypeIntegerAlias:
      return {TFieldType::ftInteger};
    case kTypeFloat:
      return {subtype == kSubtypeCurrency ? TFieldType::ftCurrency : TFieldType::ftFloat};
    case kTypeBcd:
      // The scale goes into size, so scale 2 gives {ftBCD, 2}.
      return {TFieldType::ftBCD, scale};
    case kTypeBytes:
      // A byte field with a string subtype reads as that string type, keeping the declared size:
      // (9, 31) with size 30 gives {ftFixedChar, 30}.
      return {subtype == kSubtypeNone ? TFieldType::ftBytes : StringTypeOf(subtype), declaredSize};
    case kTypeVarBytes:
      return {subtype == kSubtypeNone ? TFieldType::ftVarBytes : StringTypeOf(subtype), declaredSize};
    case kTypeTime:
      return {TFieldType::ftTime};
    case kTypeTimestamp:
      return {TFieldType::ftDateTime};
    case kTypeWord:
      return {TFieldType::ftWord};
    case kTypeLargeInt:
    case kTypeLargeIntAlias:
      return {TFieldType::ftLargeint};
    case kTypeAdt:
      return {TFieldType::ftADT};
    case kTypeArray:
      return {TFieldType::ftArray};
    case kTypeReference:
      return {TFieldType::ftReference};
    case kTypeDataSet:
      return {TFieldType::ftDataSet};
    default:
      // Codes that no case lists, such as 0, 14, 16, 17 and 24, give ftUnknown with size 0.
      return {};
  }
}

TEngineFieldType EngineTypeOf(TFieldType type) noexcept {
  switch (type) {
    case TFieldType::ftString: return {kTypeString, kSubtypeNone};
    case TFieldType::ftSmallint: return {kTypeSmallInt, kSubtypeNone};
    case TFieldType::ftInteger: return {kTypeInteger, kSubtypeNone};
    case TFieldType::ftWord: return {kTypeWord, kSubtypeNone};
    case TFieldType::ftBoolean: return {kTypeBoolean, kSubtypeNone};
    case TFieldType::ftFloat: return {kTypeFloat, kSubtypeNone};
    case TFieldType::ftCurrency: return {kTypeFloat, kSubtypeCurrency};
    case TFieldType::ftBCD: return {kTypeBcd, kSubtypeNone};
    case TFieldType::ftDate: return {kTypeDate, kSubtypeNone};
    case TFieldType::ftTime: return {kTypeTime, kSubtypeNone};
    case TFieldType::ftDateTime: return {kTypeTimestamp, kSubtypeNone};
    case TFieldType::ftBytes: return {kTypeBytes, kSubtypeNone};
    case TFieldType::ftVarBytes: return {kTypeVarBytes, kSubtypeNone};
    case TFieldType::ftAutoInc: return {kTypeInteger, kSubtypeAutoInc};
    case TFieldType::ftBlob: return {kTypeBlob, kSubtypeNone};
    case TFieldType::ftMemo: return {kTypeBlob, kSubtypeMemo};
    case TFieldType::ftGraphic: return {kTypeBlob, kSubtypeGraphic};
    // A formatted memo is stored with the plain memo subtype, so it reads back as ftMemo and not
    // as ftFmtMemo.
    case TFieldType::ftFmtMemo: return {kTypeBlob, kSubtypeMemo};
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob:
      // These five blob kinds become a plain blob and come back as ftBlob.
      return {kTypeBlob, kSubtypeNone};
    // Type 17 has no case in FrameworkTypeOf, so this type does not come back.
    case TFieldType::ftCursor: return {kTypeCursor, kSubtypeNone};
    case TFieldType::ftFixedChar: return {kTypeString, kSubtypeFixedChar};
    case TFieldType::ftWideString: return {kTypeString, kSubtypeWideString};
    case TFieldType::ftLargeint: return {kTypeLargeInt, kSubtypeNone};
    case TFieldType::ftADT: return {kTypeAdt, kSubtypeNone};
    case TFieldType::ftArray: return {kTypeArray, kSubtypeNone};
    case TFieldType::ftReference: return {kTypeReference, kSubtypeNone};
    case TFieldType::ftDataSet: return {kTypeDataSet, kSubtypeNone};
    case TFieldType::ftGuid: return {kTypeString, kSubtypeGuid};
    // Framework types without an engine counterpart give {0, 0}; the header's "type 0" rule
    // depends on this.
    default: return {};
  }
}

}  // namespace kura
