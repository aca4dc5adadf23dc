/*
 * Parses and formats the number texts of the text format. Integers are checked against a caller's
 * range, doubles go through std::from_chars and std::to_chars, and BCD values are built digit by
 * digit into an integer scaled by four fixed-point places, so no floating point touches them.
 * Every parse failure throws ETextFormatError that quotes the input.
 */
#include "tools/kura/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "engine/storage/keys/bcd_value.h"
#include "tools/kura/text_format_error.h"

namespace kura::tool {
namespace {

// ParseBcdText always scales by this many digits, whatever `places` the field keeps.
constexpr std::uint8_t kFixedPointPlaces = 4;

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// An empty text is not all digits, so the callers refuse "", "-", ".5" and "1.".
bool AllDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit); }

template <typename T>
bool ReadsWhole(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// Appends `digit` to `magnitude` unless that exceeds `limit`.
bool AppendDigit(std::uint64_t& magnitude, char digit, std::uint64_t limit) {
  const std::uint64_t value = static_cast<std::uint64_t>(digit - '0');
  // This tests magnitude * 10 + value <= limit without overflowing. With limit 9223372036854775807
  // and magnitude 922337203685477580, digit 8 gives (limit - 8) / 10 = 922337203685477579, which
  // the magnitude exceeds, so it is refused. Digit 7 gives 922337203685477580 and is accepted.
  if (magnitude > (limit - value) / 10) return false;
  magnitude = magnitude * 10 + value;
  return true;
}

}  // namespace

std::int64_t ParseIntegerText(std::string_view text, std::int64_t minimum, std::int64_t maximum) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (!AllDigits(digits)) throw ETextFormatError(QuotedForMessage(text) + " is not an integer");
  std::int64_t value = 0;
  // AllDigits has already passed, so a from_chars failure here can only be int64 overflow, and it
  // is reported as out of range like a value past the bounds.
  if (!ReadsWhole(text, value) || value < minimum || value > maximum) {
    throw ETextFormatError(QuotedForMessage(text) + " is outside the range " + std::to_string(minimum) + " to " +
                           std::to_string(maximum));
  }
  return value;
}

double ParseFloatText(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text that is not a number is refused first; overflow is told apart below so the message says
  // which case it is.
  if (end != text.data() + text.size() || (error != std::errc{} && error != std::errc::result_out_of_range)) {
    throw ETextFormatError(QuotedForMessage(text) + " is not a number");
  }
  if (error == std::errc::result_out_of_range) {
    throw ETextFormatError(QuotedForMessage(text) + " is beyond the range of a floating-point number");
  }
  return value;
}

std::string FormatFloat(double value) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), end);
}

TBcdValue ParseBcdText(std::string_view text, std::uint8_t places) {
  const bool negative = text.starts_with('-');
  const std::string_view unsignedText = negative ? text.substr(1) : text;
  // A second "." lands in the fraction digits and fails AllDigits there.
  const std::size_t point = unsignedText.find('.');
  const std::string_view integerDigits = unsignedText.substr(0, point);
  const std::string_view fractionDigits =
      point == std::string_view::npos ? std::string_view{} : unsignedText.substr(point + 1);
  if (!AllDigits(integerDigits) || (point != std::string_view::npos && !AllDigits(fractionDigits))) {
    throw ETextFormatError(QuotedForMessage(text) + " is not a decimal number");
  }
  const std::size_t keptPlaces = std::min(places, kFixedPointPlaces);
  // Trailing zeros do not count as places: "1.2500" with places 2 gives usedPlaces 2 and is
  // accepted.
  const std::size_t lastNonZero = fractionDigits.find_last_not_of('0');
  const std::size_t usedPlaces = lastNonZero == std::string_view::npos ? 0 : lastNonZero + 1;
  if (usedPlaces > keptPlaces) {
    throw ETextFormatError(QuotedForMessage(text) + " has more than " + std::to_string(keptPlaces) +
                           " decimal places");
  }
  // The magnitude of the scaled value; a negative one may reach 2^63.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
  std::uint64_t magnitude = 0;
  bool fits = true;
  // After the first overflow the && skips every later AppendDigit call, so an overflowing
  // magnitude is never built.
  for (const char digit : integerDigits) fits = fits && AppendDigit(magnitude, digit, limit);
  // Exactly four fraction digits are appended, with '0' as padding: "-12.5" gives magnitude 125000
  // and so a scaled value of -125000.
  for (std::size_t place = 0; place < kFixedPointPlaces; ++place) {
    fits = fits && AppendDigit(magnitude, place < usedPlaces ? fractionDigits[place] : '0', limit);
  }
  if (!fits) throw ETextFormatError(QuotedForMessage(text) + " is beyond the range of BCD values");
  // Negating in unsigned arithmetic lets a magnitude of 2^63 become the minimum int64, which a
  // signed negation could not produce.
  const TBcdValue value{negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude)};
  std::array<std::uint8_t, kBcdSize> packed{};
  // The scaled value fits int64, but a packed decimal with the field's own places may hold fewer
  // digits. PackBcd decides, and its packed bytes are discarded.
  if (!PackBcd(value, places, packed)) {
    throw ETextFormatError(QuotedForMessage(text) + " does not fit a packed decimal with " +
                           std::to_string(places) + " decimal places");
  }
  return value;
}

std::string FormatBcd(TBcdValue value) {
  const std::uint64_t magnitude =
      value.scaled < 0 ? 0 - static_cast<std::uint64_t>(value.scaled) : static_cast<std::uint64_t>(value.scaled);
  const std::uint64_t scale = TBcdValue::kScale;
  std::string text = (value.scaled < 0 ? "-" : "") + std::to_string(magnitude / scale);
  // Adding the scale pads the remainder with leading zeros. With a scale of 10000, remainder 1
  // becomes "10001" and then "0001"; remainder 5000 ends up as "5" once trailing zeros go.
  std::string fraction = std::to_string(magnitude % scale + scale).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace kura::tool
