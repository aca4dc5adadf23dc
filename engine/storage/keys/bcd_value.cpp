/*
 * Converts between a signed value scaled by ten thousand (four decimal places) and a packed BCD
 * form. That form holds a precision byte, a byte with the negative flag and the count of decimal
 * places, then digits two per byte with the high nibble first. Packing rounds or pads to the
 * requested places and right-aligns the digits. Unpacking validates the header and every digit,
 * rounds to four places, and refuses values outside int64.
 */
#include "engine/storage/keys/bcd_value.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kura {
namespace {

constexpr std::size_t kPrecisionOffset = 0;
constexpr std::size_t kSignPlacesOffset = 1;
constexpr std::size_t kDigitsOffset = 2;
constexpr std::uint8_t kNegativeBit = 0x80;
constexpr std::uint8_t kPlacesMask = 0x3F;
// Each digit byte holds two digits.
constexpr std::size_t kMaxPrecision = (kBcdSize - kDigitsOffset) * 2;
constexpr std::uint8_t kFixedPointPlaces = 4;

constexpr std::uint64_t PowerOfTen(unsigned exponent) {
  std::uint64_t power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

std::uint8_t DigitAt(TConstPackedBcd packed, std::size_t index) {
  const std::uint8_t pair = packed[kDigitsOffset + index / 2];
  return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

void SetDigitAt(std::span<std::uint8_t, kBcdSize> packed, std::size_t index, std::uint8_t digit) {
  std::uint8_t& pair = packed[kDigitsOffset + index / 2];
  pair = index % 2 == 0 ? static_cast<std::uint8_t>((pair & 0x0F) | (digit << 4))
                        : static_cast<std::uint8_t>((pair & 0xF0) | digit);
}

}  // namespace

bool PackBcd(TBcdValue value, std::uint8_t places, TPackedBcd packed) {
  if (places > kBcdWrittenPrecision) return false;
  const bool negative = value.scaled < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN representable.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.scaled)
                                     : static_cast<std::uint64_t>(value.scaled);
  // The digits of `magnitude` end `trailingZeros` digits before the last written digit.
  std::size_t trailingZeros = 0;
  if (places < kFixedPointPlaces) {
    const std::uint64_t divisor = PowerOfTen(kFixedPointPlaces - places);
    const std::uint64_t remainder = magnitude % divisor;
    // Rounds half away from zero, since remainder >= divisor - remainder means at least half; e.g.
    // scaled 12350 with 2 places gives 124, while 12345 gives 123.
    magnitude = magnitude / divisor + (remainder >= divisor - remainder ? 1 : 0);
  } else {
    trailingZeros = places - kFixedPointPlaces;
  }
  std::array<std::uint8_t, kBcdSize> result{};
  // Digits fill backward from this index, so with more than four places the last digits stay zero.
  std::size_t index = kBcdWrittenPrecision - trailingZeros;
  for (std::uint64_t rest = magnitude; rest != 0; rest /= 10) {
    // A magnitude with more digits than fit fails before packed is touched.
    if (index == 0) return false;
    SetDigitAt(result, --index, static_cast<std::uint8_t>(rest % 10));
  }
  result[kPrecisionOffset] = kBcdWrittenPrecision;
  // A value rounded to zero carries no negative flag.
  result[kSignPlacesOffset] = static_cast<std::uint8_t>((negative && magnitude != 0 ? kNegativeBit : 0) | places);
  std::copy(result.begin(), result.end(), packed.begin());
  return true;
}

std::optional<TBcdValue> UnpackBcd(TConstPackedBcd packed) {
  const std::size_t precision = packed[kPrecisionOffset];
  const std::size_t places = packed[kSignPlacesOffset] & kPlacesMask;
  const bool negative = (packed[kSignPlacesOffset] & kNegativeBit) != 0;
  if (precision > kMaxPrecision || places > precision) return std::nullopt;
  // The digits down to the fourth decimal place, then the fifth for rounding.
  const std::size_t keptDigits = precision - places + std::min<std::size_t>(places, kFixedPointPlaces);
  // A negative value may reach 2^63, the magnitude of INT64_MIN.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
  std::uint64_t magnitude = 0;
  const auto append = [&](std::uint64_t digit) {
    // Rejects exactly when magnitude * 10 + digit would exceed limit.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
    return true;
  };
  for (std::size_t index = 0; index < precision; ++index) {
    if (DigitAt(packed, index) > 9) return std::nullopt;
  }
  for (std::size_t index = 0; index < keptDigits; ++index) {
    if (!append(DigitAt(packed, index))) return std::nullopt;
  }
  // Fewer than four places are scaled up; e.g. 2 places append two zeros.
  for (std::size_t place = places; place < kFixedPointPlaces; ++place) {
    if (!append(0)) return std::nullopt;
  }
  // E.g. six places with digits 123456 keep 1234, and the digit 5 rounds that up to 1235, i.e.
  // 0.1235.
  if (places > kFixedPointPlaces && DigitAt(packed, keptDigits) >= 5) {
    if (magnitude == limit) return std::nullopt;
    ++magnitude;
  }
  const std::int64_t scaled = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return TBcdValue{scaled};
}

}  // namespace kura
