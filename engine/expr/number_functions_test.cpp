/*
 * Checks RoundFloat and RoundBcd against tables of cases, each run through one EXPECT_EQ whose
 * message names the value, the places and the mode. The Float cases compare doubles exactly. That
 * holds because RoundFloat reads its rounded digits back, so it yields the same nearest double as
 * the expected literal. The Float cases cover halves, binary near-misses, carries into a new
 * digit, places taken as a byte and capped at 20, and extremes. The BCD cases work on the scaled
 * integer of four places and reach both int64 limits.
 */
#include "engine/expr/number_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kura {
namespace {

using enum TRoundMode;

// A worked case: 999.96 to 1 place has the digits 99996 and exponent 2, so four digits are kept.
// The fifth digit is 6, so the kept 9999 carries to 10000, which reads back as 10000e-1, or 1000.
TEST(NumberFunctionsTest, RoundsFloatsByTheirDecimalDigits) {
  struct TCase {
    double value;
    std::int64_t places;
    TRoundMode mode;
    double expected;
  };
  const TCase cases[] = {
      {2.5, 0, rmHalfAwayFromZero, 3},
      {-2.5, 0, rmHalfAwayFromZero, -3},
      {2.4, 0, rmHalfAwayFromZero, 2},
      {0.5, 0, rmHalfAwayFromZero, 1},
      {2.675, 2, rmHalfAwayFromZero, 2.68},  // 2.67499999... in binary
      {1.005, 2, rmHalfAwayFromZero, 1.01},
      {-1.005, 2, rmHalfAwayFromZero, -1.01},
      {999.96, 1, rmHalfAwayFromZero, 1000},
      {0.004, 2, rmHalfAwayFromZero, 0},
      {0.005, 2, rmHalfAwayFromZero, 0.01},
      {0.29, 2, rmTowardZero, 0.29},  // 28.999999... when multiplied
      {2.999, 2, rmTowardZero, 2.99},
      {-2.999, 2, rmTowardZero, -2.99},
      {0.9, 0, rmTowardZero, 0},
      {1e20, 2, rmHalfAwayFromZero, 1e20},
      {1234.5678, -1, rmHalfAwayFromZero, 1234.5678},  // byte 255, capped at 20
      {1234.5678, 256, rmHalfAwayFromZero, 1235},      // byte 0
      {6e-21, 21, rmHalfAwayFromZero, 1e-20},          // capped at 20
      {4e-21, 21, rmHalfAwayFromZero, 0},
      {std::numeric_limits<double>::denorm_min(), 20, rmHalfAwayFromZero, 0},
      {std::numeric_limits<double>::max(), 0, rmHalfAwayFromZero, std::numeric_limits<double>::max()},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(RoundFloat(c.value, c.places, c.mode), c.expected)
        << c.value << " to " << c.places << (c.mode == rmTowardZero ? " truncated" : " rounded");
  }
  // -0.4 keeps no digit and rounds nothing up, so the empty-digit return gives +0.0 before any
  // sign is applied.
  EXPECT_FALSE(std::signbit(RoundFloat(-0.4, 0, rmHalfAwayFromZero))) << "no negative zero";
  EXPECT_TRUE(std::isnan(RoundFloat(std::nan(""), 2, rmHalfAwayFromZero)));
  EXPECT_EQ(RoundFloat(-INFINITY, 2, rmTowardZero), -INFINITY);
}

TEST(NumberFunctionsTest, RoundsBcdValuesToAtMostFourPlaces) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct TCase {
    std::int64_t scaled;
    std::int64_t places;
    TRoundMode mode;
    std::optional<std::int64_t> expected;
  };
  // With 2 places the unit is 100: 123456 splits into 1234 units and a rest of 56, and 112 ≥ 100
  // rounds it to 123500. kMax has a rest of 5807 at 0 places, so rounding it up overflows the
  // multiply.
  const TCase cases[] = {
      {123456, 2, rmHalfAwayFromZero, 123500},     {123456, 2, rmTowardZero, 123400},
      {-123450, 2, rmHalfAwayFromZero, -123500},   {-123450, 2, rmTowardZero, -123400},
      {25000, 0, rmHalfAwayFromZero, 30000},       {-25000, 0, rmHalfAwayFromZero, -30000},
      {-24999, 0, rmHalfAwayFromZero, -20000},     {123456, 4, rmHalfAwayFromZero, 123456},
      {123456, 9, rmHalfAwayFromZero, 123456},  // capped at 4
      {123456, -1, rmTowardZero, 123456},       // byte 255
      {kMax, 0, rmTowardZero, kMax - 5807},        {kMax, 0, rmHalfAwayFromZero, std::nullopt},
      {kMin, 0, rmHalfAwayFromZero, std::nullopt}, {kMin, 3, rmTowardZero, kMin + 8},
  };
  for (const TCase& c : cases) {
    const std::optional<TBcdValue> rounded = RoundBcd({c.scaled}, c.places, c.mode);
    const std::optional<std::int64_t> scaled = rounded ? std::optional(rounded->scaled) : std::nullopt;
    EXPECT_EQ(scaled, c.expected) << c.scaled << " to " << c.places
                                  << (c.mode == rmTowardZero ? " truncated" : " rounded");
  }
}

}  // namespace
}  // namespace kura
