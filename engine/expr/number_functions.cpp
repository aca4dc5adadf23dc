#include "engine/expr/number_functions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace kura {
namespace {

constexpr unsigned kMaxFloatPlaces = 20;
constexpr unsigned kBcdPlaces = 4;

// The places argument counts as an unsigned byte (-1 is 255, 256 is 0), then capped.
unsigned PlacesOf(std::int64_t places, unsigned cap) {
  return std::min<unsigned>(static_cast<std::uint8_t>(places), cap);
}

// Adds one unit of the last place to a string of decimal digits.
void IncrementDigits(std::string& digits) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

double RoundFloat(double value, std::int64_t places, TRoundMode mode) {
  if (!std::isfinite(value) || value == 0) return value;
  // The shortest form, d.ddde±x, that reads back as the magnitude.
  std::array<char, 40> buffer{};
  const char* const end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), std::chars_format::scientific).ptr;
  const std::string_view form(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t exponentMark = form.find('e');
  std::string digits(1, form[0]);
  if (exponentMark > 1) digits.append(form.substr(2, exponentMark - 2));
  const char* exponentText = form.data() + exponentMark + 1;
  if (*exponentText == '+') ++exponentText;  // from_chars takes no plus sign
  int exponent = 0;
  std::from_chars(exponentText, end, exponent);

  // The magnitude is 0.<digits> times ten to (exponent + 1): keep the digits down to the
  // last wanted place.
  const int kept = exponent + 1 + static_cast<int>(PlacesOf(places, kMaxFloatPlaces));
  if (kept >= static_cast<int>(digits.size())) return value;
  const bool roundUp = mode == TRoundMode::rmHalfAwayFromZero && kept >= 0 && digits[kept] >= '5';
  digits.resize(static_cast<std::size_t>(std::max(kept, 0)));
  if (roundUp) IncrementDigits(digits);
  if (digits.empty()) return 0.0;

  const std::string rounded = digits + 'e' + std::to_string(exponent + 1 - kept);
  double magnitude = 0;
  std::from_chars(rounded.data(), rounded.data() + rounded.size(), magnitude);
  return value < 0 ? -magnitude : magnitude;
}

std::optional<TBcdValue> RoundBcd(TBcdValue value, std::int64_t places, TRoundMode mode) {
  std::int64_t unit = 1;
  for (unsigned place = PlacesOf(places, kBcdPlaces); place < kBcdPlaces; ++place) unit *= 10;
  std::int64_t units = value.scaled / unit;  // toward zero
  const std::int64_t rest = value.scaled % unit;
  if (mode == TRoundMode::rmHalfAwayFromZero && 2 * std::abs(rest) >= unit) units += rest < 0 ? -1 : 1;
  TBcdValue result;
  if (__builtin_mul_overflow(units, unit, &result.scaled)) return std::nullopt;
  return result;
}

}  // namespace kura
