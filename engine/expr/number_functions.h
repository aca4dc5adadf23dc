#pragma once

#include <cstdint>
#include <optional>

#include "engine/storage/keys/field_value.h"

// ROUND and TRUNCATE of Float and BCD values.
namespace kura {

enum class TRoundMode : std::uint8_t {
  rmHalfAwayFromZero,  // ROUND
  rmTowardZero,        // TRUNCATE
};

// `value` rounded or truncated to `places` decimal places, `places` taken as an unsigned
// byte (so -1 is 255) and capped at 20. Works on the shortest decimal form that reads
// back as `value`, so the digits the user sees decide (ROUND(2.675 TO 2) is 2.68,
// TRUNCATE(0.29 TO 2) is 0.29), and gives the double nearest to the result; never -0.
// Infinities and NaN come back unchanged.
double RoundFloat(double value, std::int64_t places, TRoundMode mode);

// The same for a BCD value, `places` capped at 4 (the places of the fixed-point value);
// nullopt when rounding up leaves the fixed-point range.
std::optional<TBcdValue> RoundBcd(TBcdValue value, std::int64_t places, TRoundMode mode);

}  // namespace kura
