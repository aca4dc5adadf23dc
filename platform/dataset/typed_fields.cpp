/*
 * Gives each family of field types its own field class: which types it accepts, how an incoming
 * value is converted to its kind through the variant_convert functions, and the default width and
 * alignment it shows with. CreateFieldOfType maps a type to the class whose SuitsType accepts it,
 * so the two lists must be kept in step when a type is added.
 */
#include "platform/dataset/typed_fields.h"

#include "platform/dataset/variant_convert.h"

namespace kura::platform {

bool TStringField::SuitsType(TFieldType type) const noexcept {
  return type == TFieldType::ftString || type == TFieldType::ftFixedChar || type == TFieldType::ftWideString ||
         type == TFieldType::ftGuid;
}

TVariant TStringField::ToOwnKind(const TVariant& value) const { return VariantToText(value); }

// Only the number classes set an alignment, and they set it to the right.
TIntegerField::TIntegerField(TFieldType type) noexcept : TField(type) { SetAlignment(TAlignment::taRightJustify); }

bool TIntegerField::SuitsType(TFieldType type) const noexcept {
  return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord ||
         type == TFieldType::ftAutoInc || type == TFieldType::ftLargeint;
}

TVariant TIntegerField::ToOwnKind(const TVariant& value) const { return VariantToInteger(value); }

std::int32_t TIntegerField::DefaultDisplayWidth() const noexcept {
  switch (DataType()) {
    // Widths by type: small integer 6, word 5, large integer 20; integer and auto-increment fall
    // through to 11.
    case TFieldType::ftSmallint: return 6;
    case TFieldType::ftWord: return 5;
    case TFieldType::ftLargeint: return 20;
    default: return 11;
  }
}

TFloatField::TFloatField(TFieldType type) noexcept : TField(type) { SetAlignment(TAlignment::taRightJustify); }

bool TFloatField::SuitsType(TFieldType type) const noexcept {
  return type == TFieldType::ftFloat || type == TFieldType::ftCurrency || type == TFieldType::ftBCD ||
         type == TFieldType::ftFMTBcd;
}

TVariant TFloatField::ToOwnKind(const TVariant& value) const { return VariantToFloat(value); }

TVariant TBooleanField::ToOwnKind(const TVariant& value) const { return VariantToBoolean(value); }

bool TDateTimeField::SuitsType(TFieldType type) const noexcept {
  return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime ||
         type == TFieldType::ftTimeStamp;
}

TVariant TDateTimeField::ToOwnKind(const TVariant& value) const { return VariantToDateTime(value); }

std::string TDateTimeField::TextOf(const TVariant& value) const {
  const TDateTime date = VariantToDateTime(value);
  // Only ftDate and ftTime drop a part; ftDateTime, ftTimeStamp and any other type show both.
  switch (DataType()) {
    case TFieldType::ftDate: return DateTimeToText(date, TDateTimeParts::dpDate);
    case TFieldType::ftTime: return DateTimeToText(date, TDateTimeParts::dpTime);
    default: return DateTimeToText(date, TDateTimeParts::dpDateAndTime);
  }
}

std::int32_t TDateTimeField::DefaultDisplayWidth() const noexcept {
  // A date or a time alone shows in 10 characters; 19 is the length of "yyyy-mm-dd hh:nn:ss".
  return DataType() == TFieldType::ftDate || DataType() == TFieldType::ftTime ? 10 : 19;
}

bool TBytesField::SuitsType(TFieldType type) const noexcept {
  return type == TFieldType::ftBytes || type == TFieldType::ftVarBytes;
}

TVariant TBytesField::ToOwnKind(const TVariant& value) const { return VariantToBytes(value); }

TVariant TBlobField::ToOwnKind(const TVariant& value) const {
  const TByteString bytes = VariantToBytes(value);
  // The bytes are kept as a text value, so a BLOB holds the string alternative of TVariant, not
  // TByteString.
  return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<TField> CreateFieldOfType(TFieldType type) {
  using enum TFieldType;
  switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid:
      // The field keeps the exact type, so DataType() reports, for example, ftGuid rather than
      // ftString.
      return std::make_unique<TStringField>(type);
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return std::make_unique<TIntegerField>(type);
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
      return std::make_unique<TFloatField>(type);
    case ftBoolean:
      return std::make_unique<TBooleanField>();
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      return std::make_unique<TDateTimeField>(type);
    case ftBytes: case ftVarBytes:
      return std::make_unique<TBytesField>(type);
    default:
      // Types that no case names reach here; only BLOB types get a field, and the rest give null.
      if (IsBlobFieldType(type)) return std::make_unique<TBlobField>(type);
      return nullptr;
  }
}

}  // namespace kura::platform
