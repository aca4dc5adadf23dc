#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/storage/keys/field_value.h"

// The packed decimal of BCD fields: byte 0 the precision (number of digits), byte 1 the
// sign (bit 7) and the decimal places (bits 0-5), then two digits per byte, high nibble
// first, the most significant digit first and the last `places` digits the fraction.
// Values pass through a fixed-point number with four decimal places.
namespace kura {

inline constexpr std::size_t kBcdSize = 34;
// Every packed decimal the engine writes has 32 digits.
inline constexpr std::uint8_t kBcdWrittenPrecision = 32;

using TPackedBcd = std::span<std::uint8_t, kBcdSize>;
using TConstPackedBcd = std::span<const std::uint8_t, kBcdSize>;

// Writes `value` with `places` decimal places (rounded half away from zero when fewer than
// four); false, with `packed` unchanged, when the integer part needs more than
// 32 - places digits or `places` is above 32.
bool PackBcd(TBcdValue value, std::uint8_t places, TPackedBcd packed);

// The value of a packed decimal of any precision up to 64 digits, rounded half away from
// zero to four decimal places; all-zero bytes (a null field) read as 0. nullopt for bytes
// that are no packed decimal (a digit above 9, more places than digits) and for values
// beyond the fixed-point range.
std::optional<TBcdValue> UnpackBcd(TConstPackedBcd packed);

}  // namespace kura
