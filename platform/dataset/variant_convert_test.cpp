/*
 * Checks the text of every TVariant kind, conversions between kinds with their rounding, the
 * refusal message for values that cannot be converted, and the day count behind dates and times.
 */
#include "platform/dataset/variant_convert.h"

#include <gtest/gtest.h>

#include "platform/dataset/database_error.h"

namespace kura::platform {
namespace {

TEST(VariantConvert, TextsOfEveryKind) {
  const struct {
    TVariant value;
    std::string text;
  } cases[] = {
      {std::monostate{}, ""},
      {true, "True"},
      {std::int64_t{-12}, "-12"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {std::string("abc"), "abc"},
      {EncodeDateTime(2026, 12, 10, 3723000), "2026-12-10 01:02:03"},
      {TByteString{'h', 'i'}, "hi"},
  };
  // The date case holds 3,723,000 ms, which is 1 h 2 min 3 s and so shows as 01:02:03; 0.1 shows
  // short because of %.15g.
  for (const auto& c : cases) EXPECT_EQ(VariantToText(c.value), c.text);
}

TEST(VariantConvert, NumbersAndBooleansFromOtherKinds) {
  EXPECT_EQ(VariantToInteger(std::string(" 42 ")), 42);
  // Halves round away from zero in both directions.
  EXPECT_EQ(VariantToInteger(2.5), 3);
  EXPECT_EQ(VariantToInteger(-2.5), -3);
  EXPECT_EQ(VariantToInteger(true), 1);
  EXPECT_EQ(VariantToInteger(std::monostate{}), 0);
  EXPECT_DOUBLE_EQ(VariantToFloat(std::string("1.25")), 1.25);
  EXPECT_DOUBLE_EQ(VariantToFloat(std::int64_t{7}), 7.0);
  EXPECT_TRUE(VariantToBoolean(std::string("TRUE")));
  EXPECT_FALSE(VariantToBoolean(std::string("false")));
  EXPECT_TRUE(VariantToBoolean(std::int64_t{-1}));
}

TEST(VariantConvert, UnconvertibleValuesAreRefused) {
  // Returns the error text, or "accepted" when the conversion raises nothing, so each check shows
  // what actually happened.
  const auto refused = [](auto convert, const TVariant& value) {
    try {
      convert(value);
    } catch (const EDatabaseError& error) {
      return std::string(error.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(refused(VariantToInteger, std::string("4x")), "'4x' is not a valid value for the field");
  // An empty text is refused, not read as 0; only null converts to 0.
  EXPECT_EQ(refused(VariantToInteger, std::string("")), "'' is not a valid value for the field");
  // 1e300 is beyond the int64_t range, and the message shows it as %.15g prints it.
  EXPECT_EQ(refused(VariantToInteger, 1e300), "'1e+300' is not a valid value for the field");
  EXPECT_EQ(refused(VariantToInteger, EncodeDateTime(2000, 1, 1)), "'2000-01-01 00:00:00' is not a valid value for the field");
  EXPECT_EQ(refused(VariantToFloat, std::string("nan")), "'nan' is not a valid value for the field");
  EXPECT_EQ(refused(VariantToBoolean, std::string("yes")), "'yes' is not a valid value for the field");
  EXPECT_EQ(refused(VariantToDateTime, std::string("2026-02-30")), "'2026-02-30' is not a valid value for the field");
  EXPECT_EQ(refused(VariantToDateTime, std::string("24:00")), "'24:00' is not a valid value for the field");
  EXPECT_EQ(refused(VariantToBytes, std::int64_t{1}), "'1' is not a valid value for the field");
}

TEST(VariantConvert, DatesRoundTripThroughTheirTexts) {
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30).value, 0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1).value, 2);
  // Before day 0 the fraction still counts forward: day -1 plus half a day.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 43200000).value, -0.5);
  const TDateTime value = VariantToDateTime(std::string("2026-12-10 23:59:59"));
  EXPECT_EQ(DateTimeToText(value, TDateTimeParts::dpDate), "2026-12-10");
  EXPECT_EQ(DateTimeToText(value, TDateTimeParts::dpTime), "23:59:59");
  // A time alone lands on day 0.
  EXPECT_EQ(DateTimeToText(VariantToDateTime(std::string("07:30")), TDateTimeParts::dpDateAndTime),
            "1899-12-30 07:30:00");
  // Year 1 lies hundreds of thousands of days before day 0, yet one millisecond survives the round
  // trip through the double.
  const TDateTimeFields fields = DecodeDateTime(EncodeDateTime(1, 1, 1, 1));
  EXPECT_EQ(fields.year, 1);
  EXPECT_EQ(fields.millisecondsOfDay, 1);
}

}  // namespace
}  // namespace kura::platform
