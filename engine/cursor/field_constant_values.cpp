/*
 * Converts the minimum, maximum or default text of a field into a typed field value, and orders
 * two such values. ConstantValue dispatches on the field type. Integers and floats are parsed with
 * from_chars, which must consume the whole text, and floats must be finite. BCD text goes through
 * a digit-by-digit reader that moves the point by any exponent and rounds into an integer scaled
 * by 10^4. CompareFieldValues visits both variants with TValueOrder, which collates texts under a
 * nonzero locale and throws for values of different kinds.
 */
#include "engine/cursor/field_constant_values.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/temporal_text.h"
#include "platform/text/charset.h"
#include "platform/text/collation.h"

namespace kura {
namespace {

// from_chars reads "-" but not "+".
std::string_view WithoutPlus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

template <typename T>
std::optional<T> NumberOfText(std::string_view text) {
  text = WithoutPlus(text);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An empty text, an out-of-range number or trailing characters (as in "12x") all give nothing.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars also accepts infinity and NaN spellings, which are rejected here.
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

std::optional<TFieldValue> BooleanOfText(std::string_view text) {
  if (SameNameIgnoringCase(text, "TRUE")) return true;
  if (SameNameIgnoringCase(text, "FALSE")) return false;
  return std::nullopt;
}

// The number rounded half away from zero to the field's places (at most the four a BCD
// value keeps), decimal digit by digit: only the first digit dropped decides.
std::optional<TFieldValue> BcdOfText(const TFieldDescriptor& field, std::string_view text) {
  // A lone sign leaves no digits and gives nothing.
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  std::string digits;
  std::optional<std::int64_t> point;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const char character = text[at];
    if (character >= '0' && character <= '9') {
      digits += character;
    } else if (character == '.' && !point) {
      // Stores how many digits precede the point; a second '.' ends the digits and then fails the
      // exponent check.
      point = static_cast<std::int64_t>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  // The digits before the decimal point, after the exponent moved it.
  std::int64_t whole = point.value_or(static_cast<std::int64_t>(digits.size()));
  if (at < text.size()) {
    if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
    const std::optional<std::int32_t> exponent = NumberOfText<std::int32_t>(text.substr(at + 1));
    if (!exponent) return std::nullopt;
    whole += *exponent;
  }
  // Leading zeros carry nothing; without them a number too large shows within 19 digits.
  const std::size_t leadingZeros = std::min(digits.find_first_not_of('0'), digits.size());
  digits.erase(0, leadingZeros);
  whole -= static_cast<std::int64_t>(leadingZeros);
  const std::int64_t places = std::min<std::int64_t>(field.scale, 4);
  const auto digitAt = [&](std::int64_t position) {
    return position >= 0 && position < static_cast<std::int64_t>(digits.size()) ? digits[position] - '0' : 0;
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t scaled = 0;
  // Emits whole + 4 digits: those within the field's places come from the text, the rest are zero.
  // For "12.345" at scale 2, the digits 1,2,3,4,0,0 give 123400.
  for (std::int64_t position = 0; !digits.empty() && position < whole + 4; ++position) {
    const int digit = position < whole + places ? digitAt(position) : 0;
    // Checked before the multiply, so a value beyond the int64 range gives nothing instead of
    // wrapping.
    if (scaled > (kMax - digit) / 10) return std::nullopt;
    scaled = scaled * 10 + digit;
  }
  // Continuing "12.345" at scale 2: the first dropped digit is 5, so one unit of the last kept
  // place (100) is added, giving 123500, that is 12.35.
  if (digitAt(whole + places) >= 5) {
    std::int64_t unit = 1;
    for (std::int64_t k = places; k < 4; ++k) unit *= 10;
    if (scaled > kMax - unit) return std::nullopt;
    scaled += unit;
  }
  // The sign is applied after rounding on the magnitude, which makes the rounding half away from
  // zero.
  return TBcdValue{negative ? -scaled : scaled};
}

template <typename T, typename Parse>
std::optional<TFieldValue> Temporal(Parse parse, std::string_view text) {
  const auto value = parse(text);
  if (!value) return std::nullopt;
  return T{*value};
}

template <typename T>
std::optional<TFieldValue> AsFieldValue(std::optional<T> value) {
  if (!value) return std::nullopt;
  if constexpr (std::is_integral_v<T>) {
    return static_cast<std::int64_t>(*value);
  } else {
    return *value;
  }
}

// Reduces any comparison result to -1, 0 or 1.
int TextOrder(int comparison) { return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0); }

struct TValueOrder {
  std::uint32_t localeId;

  int operator()(const std::string& a, const std::string& b) const {
    // Locale 0 compares by char_traits order; any other locale uses that locale's collator.
    if (localeId == 0) return TextOrder(a.compare(b));
    return platform::LocaleCollator(localeId).Compare(a, b);
  }
  int operator()(const std::u16string& a, const std::u16string& b) const {
    if (localeId == 0) return TextOrder(a.compare(b));
    return platform::LocaleCollator(localeId).Compare(a, b);
  }
  // A NaN on either side compares as 0.
  int operator()(double a, double b) const { return a < b ? -1 : (b < a ? 1 : 0); }
  int operator()(const TBytes& a, const TBytes& b) const {
    // Byte by byte; a shorter string that is a prefix of the other sorts first.
    const auto order = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  // Nulls and BLOB references are excluded here, so even two of the same kind fall to the throwing
  // overload.
  template <typename T>
    requires(!std::is_same_v<T, std::monostate> && !std::is_same_v<T, TBlobRef>)
  int operator()(const T& a, const T& b) const {
    return a < b ? -1 : (b < a ? 1 : 0);
  }
  template <typename A, typename B>
  int operator()(const A&, const B&) const {
    throw std::invalid_argument("field values of different kinds cannot be compared");
  }
};

}  // namespace

std::optional<TFieldValue> ConstantValue(const TFieldDescriptor& field, std::string_view text) {
  switch (field.type) {
    case kTypeString:
      // Wide-string fields convert the text from cp932 to UTF-16.
      if (field.subtype == kSubtypeWideString) return platform::ToUtf16(text, platform::kCp932);
      return std::string(text);
    case kTypeBoolean:
      return BooleanOfText(text);
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeWord:
    case kTypeLargeInt:
      // Each integer type parses into int64 alike.
      return AsFieldValue(NumberOfText<std::int64_t>(text));
    case kTypeFloat:
      return AsFieldValue(NumberOfText<double>(text));
    case kTypeBcd:
      return BcdOfText(field, text);
    case kTypeDate:
      return Temporal<TDateValue>(ParseDateText, text);
    case kTypeTime:
      return Temporal<TTimeValue>(ParseTimeText, text);
    case kTypeTimestamp:
      return Temporal<TTimestampValue>(ParseTimestampText, text);
    case kTypeBytes:
    case kTypeVarBytes:
      // The text's bytes are taken as they are.
      return TBytes(text.begin(), text.end());
    default:
      // Types with no constant form, such as BLOB fields, give nothing.
      return std::nullopt;
  }
}

int CompareFieldValues(const TFieldValue& a, const TFieldValue& b, std::uint32_t localeId) {
  // Both values are visited together, so a pair of different kinds reaches the throwing overload.
  return std::visit(TValueOrder{localeId}, a, b);
}

}  // namespace kura
