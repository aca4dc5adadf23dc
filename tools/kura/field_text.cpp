/*
 * Converts field values to and from the tab-separated text form. TextToFieldValue maps kNullText
 * to null, unescapes the text and dispatches on the field type through ValueOfText;
 * FieldValueToText maps null to kNullText and dispatches through TextOfValue before escaping.
 * Strings and Memo content move between UTF-8 and cp932 or UTF-16 with strict conversions, bytes
 * and other BLOB content as hex, and each type's parser or formatter checks its own range. An
 * ETextFormatError from any step is thrown again as EFieldTextError carrying the field name in
 * UTF-8.
 */
#include "tools/kura/field_text.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/keys/string_values.h"
#include "platform/text/charset.h"
#include "tools/kura/date_time_text.h"
#include "tools/kura/hex_text.h"
#include "tools/kura/number_text.h"
#include "tools/kura/strict_charset.h"
#include "tools/kura/text_escapes.h"
#include "tools/kura/text_format_error.h"
#include "tools/kura/text_shape.h"

namespace kura::tool {
namespace {

constexpr std::string_view kTrueText = "TRUE";
constexpr std::string_view kFalseText = "FALSE";
constexpr std::string_view kGuidShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";

bool IsWideString(const TFieldDescriptor& field) {
  return field.type == kTypeString && field.subtype == kSubtypeWideString;
}

bool IsMemo(const TFieldDescriptor& field) { return field.type == kTypeBlob && field.subtype == kSubtypeMemo; }

// Fields whose empty text is an empty text rather than NULL.
bool HoldsText(const TFieldDescriptor& field) { return field.type == kTypeString || IsMemo(field); }

std::string FieldNameUtf8(const TFieldDescriptor& field) { return platform::Cp932ToUtf8(field.name); }

[[noreturn]] void RefuseFieldOfUnknownType(const TFieldDescriptor& field) {
  throw std::invalid_argument("the field '" + FieldNameUtf8(field) + "' has the unknown type " +
                              std::to_string(field.type) + "/" + std::to_string(field.subtype));
}

template <typename T>
const T& Expect(const TFieldDescriptor& field, const TFieldValue& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  throw std::invalid_argument("the value given for the field '" + FieldNameUtf8(field) +
                              "' is not of the kind its type holds");
}

template <typename T>
std::int64_t IntegerOfText(std::string_view text) {
  // The limits of T bound the accepted text, e.g. a SmallInt takes -32768 to 32767, and the result
  // is always widened to std::int64_t.
  return ParseIntegerText(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}

template <typename Text>
void RefuseNulCharacter(const Text& text) {
  // Using the text's own value_type and npos lets one template serve both the cp932 std::string
  // and the UTF-16 std::u16string.
  if (text.find(typename Text::value_type{0}) != Text::npos) {
    throw ETextFormatError("the text holds a NUL character, which would end it");
  }
}

void CheckLength(std::size_t length, std::size_t capacity, std::string_view unit) {
  if (length > capacity) {
    throw ETextFormatError("the value takes " + std::to_string(length) + " " + std::string(unit) +
                           "; the field holds " + std::to_string(capacity));
  }
}

TFieldValue StringOfText(const TFieldDescriptor& field, std::string_view utf8) {
  if (IsWideString(field)) {
    std::u16string text = Utf8ToUtf16Strictly(utf8);
    RefuseNulCharacter(text);
    // A wide string's length is counted in UTF-16 units, any other string's in cp932 bytes.
    CheckLength(text.size(), WideStringUnits(field), "UTF-16 units");
    return text;
  }
  std::string text = Utf8ToCp932Strictly(utf8);
  RefuseNulCharacter(text);
  // A GUID field accepts empty text; any other text must match the braced GUID shape.
  if (field.subtype == kSubtypeGuid && !text.empty() && !HasShape(text, kGuidShape)) {
    throw ETextFormatError(QuotedForMessage(utf8) + " is not a GUID ({xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx})");
  }
  CheckLength(text.size(), StringTextBytes(field), "bytes in cp932");
  return text;
}

TFieldValue BytesOfText(const TFieldDescriptor& field, std::string_view text) {
  TBytes bytes = ParseHex(text);
  // Bytes and VarBytes content is limited by the declared size.
  CheckLength(bytes.size(), field.declaredSize, "bytes");
  return bytes;
}

TFieldValue BlobContentOfText(const TFieldDescriptor& field, std::string_view text) {
  // BLOBs other than Memo, Graphic among them, are read as hex; Memo text is stored as its cp932
  // bytes, with no length check.
  if (!IsMemo(field)) return ParseHex(text);
  const std::string cp932 = Utf8ToCp932Strictly(text);
  return TBytes(cp932.begin(), cp932.end());
}

bool BooleanOfText(std::string_view text) {
  if (text == kTrueText) return true;
  if (text == kFalseText) return false;
  throw ETextFormatError(QuotedForMessage(text) + " is neither TRUE nor FALSE");
}

// `text` unescaped; ETextFormatError with the reason when the field's type does not read it.
TFieldValue ValueOfText(const TFieldDescriptor& field, const std::string& text) {
  // For non-text types empty text is null; for String and Memo it is an empty value, so only
  // kNullText makes those null.
  if (text.empty() && !HoldsText(field)) return std::monostate{};
  switch (field.type) {
    case kTypeString:
      return StringOfText(field, text);
    case kTypeBlob:
      return BlobContentOfText(field, text);
    case kTypeDate:
      return ParseDateFieldText(text);
    case kTypeBoolean:
      return BooleanOfText(text);
    case kTypeSmallInt:
      return IntegerOfText<std::int16_t>(text);
    case kTypeInteger:
      return IntegerOfText<std::int32_t>(text);
    case kTypeWord:
      return IntegerOfText<std::uint16_t>(text);
    case kTypeLargeInt:
      return IntegerOfText<std::int64_t>(text);
    case kTypeFloat:
      return ParseFloatText(text);
    case kTypeBcd:
      // BCD text is parsed with the physical scale, not with the declared scale.
      return ParseBcdText(text, field.physicalScale);
    case kTypeTime:
      return ParseTimeFieldText(text);
    case kTypeTimestamp:
      return ParseTimestampFieldText(text);
    case kTypeBytes:
    case kTypeVarBytes:
      return BytesOfText(field, text);
    default:
      // RefuseFieldOfUnknownType never returns, so this switch needs no return after it.
      RefuseFieldOfUnknownType(field);
  }
}

std::string BlobContentText(const TFieldDescriptor& field, const TBytes& content) {
  if (!IsMemo(field)) return FormatHex(content);
  return Cp932ToUtf8Strictly(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

// The unescaped text of a value that is not NULL.
std::string TextOfValue(const TFieldDescriptor& field, const TFieldValue& value) {
  switch (field.type) {
    case kTypeString:
      if (IsWideString(field)) return Utf16ToUtf8Strictly(Expect<std::u16string>(field, value));
      return Cp932ToUtf8Strictly(Expect<std::string>(field, value));
    case kTypeBlob:
      return BlobContentText(field, Expect<TBytes>(field, value));
    case kTypeDate:
      return FormatDate(Expect<TDateValue>(field, value));
    case kTypeBoolean:
      return std::string(Expect<bool>(field, value) ? kTrueText : kFalseText);
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeWord:
    case kTypeLargeInt:
      // All four integer types expect the value as std::int64_t, as IntegerOfText produces it.
      return std::to_string(Expect<std::int64_t>(field, value));
    case kTypeFloat:
      return FormatFloat(Expect<double>(field, value));
    case kTypeBcd:
      return FormatBcd(Expect<TBcdValue>(field, value));
    case kTypeTime:
      return FormatTime(Expect<TTimeValue>(field, value));
    case kTypeTimestamp:
      return FormatTimestamp(Expect<TTimestampValue>(field, value));
    case kTypeBytes:
    case kTypeVarBytes:
      return FormatHex(Expect<TBytes>(field, value));
    default:
      RefuseFieldOfUnknownType(field);
  }
}

}  // namespace

TFieldValue TextToFieldValue(const TFieldDescriptor& field, std::string_view text) {
  if (text == kNullText) return std::monostate{};
  try {
    // Escapes are undone before any type's parser sees the text, so every type reads the same
    // unescaped form.
    return ValueOfText(field, UnescapeText(text));
  } catch (const ETextFormatError& error) {
    // The message is kept and the field's name is added, so the user learns which field's text
    // failed.
    throw EFieldTextError(FieldNameUtf8(field), error.what());
  }
}

std::string FieldValueToText(const TFieldDescriptor& field, const TFieldValue& value) {
  // Null is written as kNullText for every type, before the type is looked at.
  if (std::holds_alternative<std::monostate>(value)) return std::string(kNullText);
  try {
    return EscapeText(TextOfValue(field, value));
  } catch (const ETextFormatError& error) {
    throw EFieldTextError(FieldNameUtf8(field), error.what());
  }
}

}  // namespace kura::tool
