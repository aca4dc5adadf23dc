/*
 * Checks the packed decimal of BCD fields both ways. PackBcd always writes 32 digits with the
 * field's places, rounds when there are fewer than four, and refuses integer parts that do not fit
 * while leaving the bytes alone. UnpackBcd reads hand-built bytes of several precisions and
 * rejects bad nibbles, places beyond the digits and values outside the fixed-point range. A seeded
 * random round trip closes the checks.
 */
#include "engine/storage/keys/bcd_value.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>

namespace kura {
namespace {

using TPacked = std::array<std::uint8_t, kBcdSize>;

// A packed decimal written by hand: `digits` are the digit characters from the first one.
TPacked Packed(std::uint8_t precision, std::uint8_t signAndPlaces, const std::string& digits) {
  // Zeroed so that digits not given stay 0; an empty digit string gives the bytes of zero.
  TPacked packed{};
  packed[0] = precision;
  packed[1] = signAndPlaces;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto digit = static_cast<std::uint8_t>(digits[i] - '0');
    // Even digit indexes go to the high nibble: "12345" fills byte 2 with 0x12, byte 3 with 0x34
    // and byte 4 with 0x50. A ':' character packs as the nibble 10.
    packed[2 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
  }
  return packed;
}

TEST(BcdValueTest, PacksThirtyTwoDigitsWithTheFieldsPlaces) {
  struct TCase {
    std::string label;
    std::int64_t scaled;
    std::uint8_t places;
    TPacked expected;
  };
  const TCase cases[] = {
      {"123.45, 2 places", 1234500, 2, Packed(32, 2, std::string(27, '0') + "12345")},
      {"-0.5, 4 places", -5000, 4, Packed(32, 0x84, std::string(28, '0') + "5000")},
      {"1.5, 6 places", 15000, 6, Packed(32, 6, std::string(25, '0') + "1500000")},
      {"1.235 rounds half away from zero", 12350, 2, Packed(32, 2, std::string(29, '0') + "124")},
      {"-1.235 too", -12350, 2, Packed(32, 0x82, std::string(29, '0') + "124")},
      {"-2.5, no places", -25000, 0, Packed(32, 0x80, std::string(31, '0') + "3")},
      {"-0.4 rounds to an unsigned 0", -4000, 0, Packed(32, 0, "")},
      {"the largest fixed-point value", std::numeric_limits<std::int64_t>::max(), 4,
       Packed(32, 4, std::string(13, '0') + "9223372036854775807")},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    TPacked packed{};
    ASSERT_TRUE(PackBcd({testCase.scaled}, testCase.places, packed));
    EXPECT_EQ(packed, testCase.expected);
  }
}

TEST(BcdValueTest, RefusesValuesWhoseIntegerPartDoesNotFit) {
  TPacked packed{};
  packed.fill(0xEE);
  // 20 places leave 12 integer digits.
  EXPECT_FALSE(PackBcd({1'000'000'000'000'0000}, 20, packed));
  EXPECT_FALSE(PackBcd({1}, 33, packed));
  EXPECT_EQ(packed[0], 0xEE) << "a refused value leaves the bytes alone";
  EXPECT_TRUE(PackBcd({-999'999'999'999'0000}, 20, packed));
}

TEST(BcdValueTest, UnpacksAnyPrecisionToFourPlaces) {
  struct TCase {
    std::string label;
    TPacked packed;
    std::optional<std::int64_t> scaled;
  };
  // With 6 places, 1234.567891 rounds to 1234.5679; with 5, 922337203685477.58075 rounds to .5808,
  // one past the largest scaled value.
  const TCase cases[] = {
      {"zeroed bytes of a null field", TPacked{}, 0},
      {"10 digits, 6 places, rounded up", Packed(10, 6, "1234567891"), 12345679},
      {"negative, rounded away from zero", Packed(10, 0x86, "1234567851"), -12345679},
      {"fewer places than four", Packed(5, 1, "12345"), 12345000},
      {"the most negative value", Packed(19, 0x84, "9223372036854775808"), std::numeric_limits<std::int64_t>::min()},
      {"one beyond the largest value", Packed(19, 4, "9223372036854775808"), std::nullopt},
      {"rounding beyond the largest value", Packed(20, 5, "92233720368547758075"), std::nullopt},
      {"a nibble above 9", Packed(2, 0, "1:"), std::nullopt},
      {"more places than digits", Packed(2, 3, "12"), std::nullopt},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    const std::optional<TBcdValue> value = UnpackBcd(testCase.packed);
    ASSERT_EQ(value.has_value(), testCase.scaled.has_value());
    if (value) {
      EXPECT_EQ(value->scaled, *testCase.scaled);
    }
  }
}

TEST(BcdValueTest, EveryFixedPointValueRoundTripsWithFourOrMorePlaces) {
  // A fixed seed keeps the run repeatable. With four or more places no digit is rounded away, and
  // 13 places still leave 19 integer digits for the 15 any value needs.
  std::mt19937_64 random(42);
  for (int i = 0; i < 2000; ++i) {
    const TBcdValue value{static_cast<std::int64_t>(random())};
    for (std::uint8_t places : {4, 8, 13}) {
      TPacked packed{};
      ASSERT_TRUE(PackBcd(value, places, packed));
      EXPECT_EQ(UnpackBcd(packed), value);
    }
  }
}

}  // namespace
}  // namespace kura
