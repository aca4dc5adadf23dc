/*
 * Decides whether a field's minimum, maximum and default texts are valid constants of its type.
 * IsConstantOfFieldType dispatches on the type code to small text checks: a strict integer check
 * bounded by the type's range, a decimal-number grammar checked by hand before from_chars converts
 * it, and the date and time text parsers. IsDefaultOfFieldType first accepts the CURRENT_ names a
 * temporal type allows and otherwise falls back to the constant rules. FieldConstantsValid applies
 * both rules to one descriptor and treats empty texts as absent.
 */
#include "engine/storage/formats/field_constants.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/temporal_text.h"

namespace kura {
namespace {

constexpr std::string_view kCurrentDate = "CURRENT_DATE";
constexpr std::string_view kCurrentTime = "CURRENT_TIME";
constexpr std::string_view kCurrentTimestamp = "CURRENT_TIMESTAMP";

// BCD values pass through a 64-bit fixed-point number with four decimal places.
constexpr double kMaxBcdMagnitude = static_cast<double>(std::numeric_limits<std::int64_t>::max()) / 10000.0;

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t position) {
  while (position < text.size() && IsDigit(text[position])) ++position;
  return position;
}

std::string_view WithoutSign(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return text;
}

// An optional sign and decimal digits, within [minimum, maximum].
bool IsIntegerText(std::string_view text, std::int64_t minimum, std::int64_t maximum) {
  const std::string_view unsignedText = WithoutSign(text);
  // At least one digit is required, and nothing but digits may follow the sign, so "+", "--1", "
  // 1" and "1.0" fail before any parsing.
  if (unsignedText.empty() || SkipDigits(unsignedText, 0) != unsignedText.size()) return false;
  // from_chars takes "-" but not "+".
  const std::string_view parsed = text.front() == '+' ? unsignedText : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  // A value beyond int64 makes from_chars report an error. Smaller types are bounded by minimum
  // and maximum; for example, 32768 parses but exceeds the int16 maximum of 32767.
  return error == std::errc{} && end == parsed.data() + parsed.size() && value >= minimum && value <= maximum;
}

// An optional sign, digits with an optional "." fraction (or "." and digits), an
// optional exponent; the value when it is finite.
std::optional<double> DecimalNumberValue(std::string_view text) {
  const std::string_view unsignedText = WithoutSign(text);
  // The grammar is checked by hand because from_chars alone would also take texts such as "inf"
  // and "nan", which must be refused.
  std::size_t position = SkipDigits(unsignedText, 0);
  bool anyDigit = position > 0;
  if (position < unsignedText.size() && unsignedText[position] == '.') {
    const std::size_t fractionEnd = SkipDigits(unsignedText, position + 1);
    anyDigit = anyDigit || fractionEnd > position + 1;
    position = fractionEnd;
  }
  // A lone "." has a digit on neither side and is refused, while "5." and "-.5" pass.
  if (!anyDigit) return std::nullopt;
  if (position < unsignedText.size() && (unsignedText[position] == 'e' || unsignedText[position] == 'E')) {
    std::size_t exponentStart = position + 1;
    if (exponentStart < unsignedText.size() && (unsignedText[exponentStart] == '+' || unsignedText[exponentStart] == '-')) {
      ++exponentStart;
    }
    position = SkipDigits(unsignedText, exponentStart);
    // An exponent needs at least one digit, so "1e" fails and "2E-2" passes.
    if (position == exponentStart) return std::nullopt;
  }
  if (position != unsignedText.size()) return std::nullopt;
  const std::string_view parsed = text.front() == '+' ? unsignedText : text;
  double value = 0;
  const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  // A value too large for a double, such as 1e999, fails either the error check or the finiteness
  // check.
  if (error != std::errc{} || end != parsed.data() + parsed.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool IsBooleanText(std::string_view text) {
  // "True" and "false" pass, but surrounding spaces make the text fail, as with "TRUE ".
  return SameNameIgnoringCase(text, "TRUE") || SameNameIgnoringCase(text, "FALSE");
}

template <typename T>
bool IsIntegerTextOf(std::string_view text) {
  // The limits of T widen to int64 for the range test; for uint16 the range is 0 to 65535.
  return IsIntegerText(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}

}  // namespace

bool IsConstantOfFieldType(const TFieldDescriptor& field, std::string_view text) {
  // Only the base type is consulted, so the Currency subtype follows Float and AutoInc follows
  // Integer. Any type code not listed accepts nothing.
  switch (field.type) {
    case kTypeString:
    case kTypeBlob:
    case kTypeBytes:
    case kTypeVarBytes:
      return true;
    case kTypeBoolean:
      return IsBooleanText(text);
    case kTypeSmallInt:
      return IsIntegerTextOf<std::int16_t>(text);
    case kTypeWord:
      return IsIntegerTextOf<std::uint16_t>(text);
    case kTypeInteger:
      return IsIntegerTextOf<std::int32_t>(text);
    case kTypeLargeInt:
      return IsIntegerTextOf<std::int64_t>(text);
    case kTypeFloat:
      return DecimalNumberValue(text).has_value();
    case kTypeBcd: {
      const auto value = DecimalNumberValue(text);
      // Float takes any finite number; BCD must also fit the fixed-point range.
      return value && std::fabs(*value) <= kMaxBcdMagnitude;
    }
    case kTypeDate:
      return ParseDateText(text).has_value();
    case kTypeTime:
      return ParseTimeText(text).has_value();
    case kTypeTimestamp:
      return ParseTimestampText(text).has_value();
    default:
      return false;
  }
}

bool IsDefaultOfFieldType(const TFieldDescriptor& field, std::string_view text) {
  switch (field.type) {
    case kTypeDate:
      // The names compare exactly, so "current_timestamp" falls through to the constant rules and
      // fails.
      if (text == kCurrentDate) return true;
      break;
    case kTypeTime:
      if (text == kCurrentTime) return true;
      break;
    case kTypeTimestamp:
      // Timestamp takes all three names; Date and Time each take only their own.
      if (text == kCurrentDate || text == kCurrentTime || text == kCurrentTimestamp) return true;
      break;
    default:
      break;
  }
  // Any text that is not an allowed CURRENT_ name must still be an ordinary constant of the type.
  return IsConstantOfFieldType(field, text);
}

bool FieldConstantsValid(const TFieldDescriptor& field) {
  const auto validOrEmpty = [&](const std::string& text, bool isDefault) {
    // An empty text means no minimum, maximum or default is set.
    if (text.empty()) return true;
    return isDefault ? IsDefaultOfFieldType(field, text) : IsConstantOfFieldType(field, text);
  };
  // Only the default may use the CURRENT_ names, so a Date maximum of "CURRENT_DATE" makes the
  // whole field invalid.
  return validOrEmpty(field.minValue, false) && validOrEmpty(field.maxValue, false) &&
         validOrEmpty(field.defaultValue, true);
}

}  // namespace kura
