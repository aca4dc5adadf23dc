/*
 * Tests Convert, DateText, TimeText and TimestampText against fixed tables. Small builders make
 * each value in its record encoding together with its type. ConvertInto runs each conversion into
 * a buffer that is longer than the target width, then compares either the bytes or the failure
 * message. The tables cover three things: pairs that convert, pairs that fail with a named reason,
 * and values whose written text reads back as the same bytes.
 */
#include "engine/expr/value_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/temporal_text.h"
#include "engine/storage/keys/bcd_value.h"

namespace kura {
namespace {

// A value in its record encoding with its type.
struct TTyped {
  // The type the bytes are encoded in; its size always equals the vector's length in these
  // builders.
  TValueType type;
  std::vector<std::uint8_t> bytes;
};

// A String field that holds `declaredSize` characters. Its size counts the terminating zero, so
// Str("abc", 3) is four bytes, 'a' 'b' 'c' 0. The vector's zero fill supplies the terminator and
// the padding after shorter text.
TTyped Str(std::string_view text, std::int32_t declaredSize, std::uint8_t subtype = kSubtypeNone) {
  TTyped value{{kTypeString, subtype, declaredSize + 1, 0}, std::vector<std::uint8_t>(declaredSize + 1)};
  std::copy(text.begin(), text.end(), value.bytes.begin());
  return value;
}

// Width 30 (31 bytes) for the text tables, so that a converted String and its expected Str share
// one type and compare byte for byte.
TTyped Str(std::string_view text) { return Str(text, 30); }

template <typename T>
TTyped Encoded(std::uint8_t type, std::uint8_t subtype, T value) {
  // Size is sizeof(T) and the bytes are little-endian. Encoded<std::int16_t>(…, 1) is therefore
  // the two bytes 1, 0.
  TTyped typed{{type, subtype, sizeof(T), 0}, std::vector<std::uint8_t>(sizeof(T))};
  WriteLE<T>(typed.bytes.data(), value);
  return typed;
}

// A Boolean is a 16-bit integer, 1 for true and 0 for false.
TTyped Boolean(bool value) { return Encoded<std::int16_t>(kTypeBoolean, kSubtypeNone, value ? 1 : 0); }
TTyped SmallInt(std::int16_t value) { return Encoded(kTypeSmallInt, kSubtypeNone, value); }
TTyped Word(std::uint16_t value) { return Encoded(kTypeWord, kSubtypeNone, value); }
TTyped Integer(std::int32_t value) { return Encoded(kTypeInteger, kSubtypeNone, value); }
// AutoInc and Currency share the encodings of Integer and Float. Converting between them and their
// plain types is a copy, which the first table checks.
TTyped AutoInc(std::int32_t value) { return Encoded(kTypeInteger, kSubtypeAutoInc, value); }
TTyped LargeInt(std::int64_t value) { return Encoded(kTypeLargeInt, kSubtypeNone, value); }
TTyped Float(double value) { return Encoded(kTypeFloat, kSubtypeNone, value); }
TTyped Currency(double value) { return Encoded(kTypeFloat, kSubtypeCurrency, value); }

// `scaled` has four decimal places: 12.5 is 125000.
TTyped Bcd(std::int64_t scaled, std::uint8_t scale) {
  // PackBcd fails the test when `scaled` cannot be packed at `scale`. Bcd(123500, 2) is 12.35 and
  // Bcd(1, 4) is 0.0001.
  TTyped value{{kTypeBcd, kSubtypeNone, kBcdSize, scale}, std::vector<std::uint8_t>(kBcdSize)};
  EXPECT_TRUE(PackBcd(TBcdValue{scaled}, scale, std::span<std::uint8_t, kBcdSize>(value.bytes)));
  return value;
}

// Dereferences without a check, so callers pass only valid calendar dates.
std::int32_t Day(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return *DayNumberOf({.year = year, .month = month, .day = day});
}

// Also unchecked: the parts must form a time within one day.
std::int32_t Ms(std::uint32_t hour, std::uint32_t minute, std::uint32_t second = 0, std::uint32_t millisecond = 0) {
  return *MillisecondsOf({.hour = hour, .minute = minute, .second = second, .millisecond = millisecond});
}

// A double, so that Timestamp's `dayNumber * kDay + milliseconds` is computed in double and cannot
// overflow int32 for large day numbers.
constexpr double kDay = kMillisecondsPerDay;

TTyped Date(std::int32_t dayNumber) { return Encoded(kTypeDate, kSubtypeNone, dayNumber); }
TTyped Time(std::int32_t milliseconds) { return Encoded(kTypeTime, kSubtypeNone, milliseconds); }
// A Timestamp is one double of milliseconds, day number times the length of a day plus the time.
// Day 0 is a time without a date.
TTyped Timestamp(std::int32_t dayNumber, std::int32_t milliseconds) {
  return Encoded(kTypeTimestamp, kSubtypeNone, dayNumber * kDay + milliseconds);
}

// Bytes taken exactly as given; the size is their count.
TTyped Raw(std::uint8_t type, std::uint8_t subtype, std::vector<std::uint8_t> bytes) {
  return {{type, subtype, static_cast<std::int32_t>(bytes.size()), 0}, std::move(bytes)};
}

// Size 0 tells ConvertInto to use the type's physical size.
constexpr TValueType Type(std::uint8_t type, std::uint8_t subtype = kSubtypeNone) {
  return {type, subtype, 0, 0};
}

// Converts into a target that is larger than `to.size` and filled with a marker, and
// checks that nothing past `to.size` was written.
struct TResult {
  std::optional<std::string> failure;
  std::vector<std::uint8_t> bytes;
};

// Returns the failure, if any, together with the first `to.size` bytes of the target.
TResult ConvertInto(const TTyped& source, TValueType to) {
  constexpr std::size_t kSlack = 4;
  constexpr std::uint8_t kMarker = 0xAA;
  // Falls back to the field type's physical size, with at least one byte, so that
  // Type(kTypeInteger) gets a real width.
  if (to.size == 0) to.size = std::max<std::int32_t>(FindFieldType(to.type, to.subtype)->PhysicalSize(0), 1);
  std::vector<std::uint8_t> target(static_cast<std::size_t>(to.size) + kSlack, kMarker);
  TResult result{Convert(source.bytes, source.type, target, to), {}};
  EXPECT_TRUE(std::all_of(target.end() - kSlack, target.end(), [](std::uint8_t b) { return b == kMarker; }));
  // Only the target width is compared; the slack has already been checked.
  target.resize(static_cast<std::size_t>(to.size));
  result.bytes = std::move(target);
  return result;
}

TEST(ConvertTest, ConvertsEveryListedPair) {
  struct TCase {
    TTyped source;
    TTyped expected;
  };
  // Shared by the same-type, text and temporal cases below. The time is 13:05:07.250.
  const std::int32_t day = Day(2010, 1, 5);
  const std::int32_t time = Ms(13, 5, 7, 250);
  // Worked cases. Str("abcdef", 10) into 4 bytes keeps "abc". Bcd 12.3456 at 2 places becomes
  // 12.35. Str "-0.125" becomes -0.13 and Float 0.145 becomes 0.15, so halves round away from
  // zero. Float 2.5 at 0 places is 3. Float -2.9 to Integer is -2, so fractions are cut toward
  // zero. Integer 123456 into 4 bytes of text keeps "123".
  const std::vector<TCase> cases = {
      // The same type: copied, Strings cut on a character boundary, integers and BCD
      // values to the target's width and places.
      {Str("abcdef", 10), Str("abc", 3)},
      {Str("a\x82\xa0", 10), Str("a", 2)},
      {Str("abc", 3, kSubtypeFixedChar), Str("abc", 5)},
      {Boolean(true), Boolean(true)},
      {Float(1.5), Currency(1.5)},
      {Integer(42), AutoInc(42)},
      {Date(day), Date(day)},
      {Time(time), Time(time)},
      {Timestamp(day, time), Timestamp(day, time)},
      {Raw(kTypeBytes, kSubtypeNone, {1, 2, 3}), Raw(kTypeBytes, kSubtypeNone, {1, 2})},
      {Raw(kTypeBytes, kSubtypeNone, {1, 2}), Raw(kTypeVarBytes, kSubtypeNone, {1, 2, 0, 0})},
      {Raw(kTypeBlob, kSubtypeNone, {7, 0, 0, 0, 1, 0, 0, 0}), Raw(kTypeBlob, kSubtypeMemo, {7, 0, 0, 0, 1, 0, 0, 0})},
      {Bcd(123456, 4), Bcd(123500, 2)},
      // Text to values.
      {Str("TRUE"), Boolean(true)},
      {Str("false"), Boolean(false)},
      {Str("tRuE"), Boolean(true)},
      {Str("-32768"), SmallInt(-32768)},
      {Str("65535"), Word(65535)},
      {Str("-2147483648"), Integer(std::numeric_limits<std::int32_t>::min())},
      {Str("42"), AutoInc(42)},
      {Str("9223372036854775807"), LargeInt(std::numeric_limits<std::int64_t>::max())},
      {Str("-2.5"), Float(-2.5)},
      {Str("1e3"), Float(1000)},
      {Str(".5"), Currency(0.5)},
      {Str("12.345"), Bcd(123500, 2)},
      {Str("-0.125"), Bcd(-1300, 2)},
      {Str("0.00005"), Bcd(1, 4)},
      {Str("7"), Bcd(70000, 0)},
      {Str("2010-01-05"), Date(day)},
      {Str("12:30 AM"), Time(Ms(0, 30))},
      {Str("12:30 PM"), Time(Ms(12, 30))},
      {Str("1:05:07.5 pm"), Time(Ms(13, 5, 7, 5))},
      {Str("2010-01-05 13:05:07.250"), Timestamp(day, time)},
      {Str("2010-01-05"), Timestamp(day, 0)},
      {Str("13:05"), Timestamp(0, Ms(13, 5))},
      // Values to text.
      {SmallInt(-5), Str("-5")},
      {Word(65535), Str("65535")},
      {AutoInc(42), Str("42")},
      {LargeInt(std::numeric_limits<std::int64_t>::min()), Str("-9223372036854775808")},
      {Integer(123456), Str("123", 3)},
      {Float(0.1), Str("0.1")},
      {Float(-2.5), Str("-2.5")},
      {Float(1e20), Str("1e+20")},
      {Currency(3), Str("3")},
      {Bcd(125000, 2), Str("12.5")},
      {Bcd(-500, 2), Str("-0.05")},
      {Bcd(70000, 0), Str("7")},
      {Date(day), Str("2010-01-05")},
      {Time(Ms(13, 5)), Str("13:05")},
      {Time(Ms(13, 5, 7)), Str("13:05:07")},
      {Time(Ms(13, 5, 7, 5)), Str("13:05:07.5")},
      {Time(Ms(13, 5, 0, 500)), Str("13:05")},
      {Timestamp(day, time), Str("2010-01-05 13:05:07.250")},
      {Timestamp(day, 0), Str("2010-01-05 00:00")},
      {Timestamp(0, Ms(13, 5)), Str("13:05")},
      // Numbers and Booleans.
      {SmallInt(-5), LargeInt(-5)},
      {Word(65535), Integer(65535)},
      {LargeInt(65535), Word(65535)},
      {Integer(-1), SmallInt(-1)},
      {Float(-2.9), Integer(-2)},
      {Float(2.9), Word(2)},
      {Bcd(127500, 2), Integer(12)},
      {Bcd(-127500, 2), SmallInt(-12)},
      {Integer(-7), Float(-7)},
      {LargeInt(std::int64_t{1} << 53), Float(0x1p53)},
      {Bcd(127500, 2), Float(12.75)},
      {Integer(-7), Bcd(-70000, 0)},
      {LargeInt(922337203685477), Bcd(922337203685477 * TBcdValue::kScale, 0)},
      {Float(0.145), Bcd(1500, 2)},
      {Float(2.5), Bcd(30000, 0)},
      {Float(-1e-9), Bcd(0, 4)},
      {Float(0.5), Boolean(true)},
      {Float(0), Boolean(false)},
      {Bcd(1, 4), Boolean(true)},
      {Bcd(0, 2), Boolean(false)},
      {Boolean(true), Integer(1)},
      {Boolean(false), Float(0)},
      {Boolean(true), Bcd(10000, 0)},
      {Integer(-3), Boolean(true)},
      {Word(0), Boolean(false)},
      {Boolean(true), Str("TRUE")},
      {Boolean(false), Str("FALSE")},
      // Dates and times.
      {Date(day), Timestamp(day, 0)},
      {Timestamp(day, time), Date(day)},
      {Timestamp(day, time), Time(time)},
      {Time(time), Timestamp(0, time)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The expected value's type gives the target type and width, so each case also fixes the
    // target size.
    const TResult result = ConvertInto(cases[i].source, cases[i].expected.type);
    // A conversion counts as correct only if it reports no failure and its bytes match; both are
    // checked on every case.
    EXPECT_EQ(result.failure, std::nullopt) << "case " << i;
    EXPECT_EQ(result.bytes, cases[i].expected.bytes) << "case " << i;
  }
}

// Each target here is a bare Type(), so ConvertInto widens it to the physical size before
// converting. Only the message is compared.
TEST(ConvertTest, FailuresNameTheReason) {
  struct TCase {
    TTyped source;
    TValueType to;
    std::string message;
  };
  // "922337203685478" is one more than the largest whole number that four BCD decimal places
  // allow, which LargeInt(922337203685477) in the first table shows converting.
  const std::vector<TCase> cases = {
      // Text that is no value of the target.
      {Str("abc"), Type(kTypeInteger), "'abc' is not a valid Integer"},
      {Str("maybe"), Type(kTypeBoolean), "'maybe' is not a valid boolean"},
      {Str("31.12.2009"), Type(kTypeDate), "'31.12.2009' is not a valid date"},
      {Str(""), Type(kTypeDate), "'' is not a valid date"},
      {Str("24:00"), Type(kTypeTime), "'24:00' is not a valid time"},
      {Str("2010-01-05 25:00"), Type(kTypeTimestamp), "'2010-01-05 25:00' is not a valid date and time"},
      {Str("32768"), Type(kTypeSmallInt), "'32768' is not a valid SmallInt"},
      {Str("-1"), Type(kTypeWord), "'-1' is not a valid Word"},
      {Str("1.5"), Type(kTypeLargeInt), "'1.5' is not a valid LargeInt"},
      {Str(" 12"), Type(kTypeInteger), "' 12' is not a valid Integer"},
      {Str("+12"), Type(kTypeInteger), "'+12' is not a valid Integer"},
      {Str("nan"), Type(kTypeFloat), "'nan' is not a valid Float"},
      {Str("1e400"), Type(kTypeFloat, kSubtypeCurrency), "'1e400' is not a valid Currency"},
      {Str("1e3"), Type(kTypeBcd), "'1e3' is not a valid BCD"},
      {Str("1.2.3"), Type(kTypeBcd), "'1.2.3' is not a valid BCD"},
      {Str("-."), Type(kTypeBcd), "'-.' is not a valid BCD"},
      {Str("922337203685478"), Type(kTypeBcd), "'922337203685478' is not a valid BCD"},
      // Values beyond the target's range.
      {Integer(40000), Type(kTypeSmallInt), "Integer value out of range for SmallInt"},
      {SmallInt(-1), Type(kTypeWord), "SmallInt value out of range for Word"},
      {LargeInt(std::int64_t{1} << 31), Type(kTypeInteger), "LargeInt value out of range for Integer"},
      {Float(9.3e18), Type(kTypeLargeInt), "Float value out of range for LargeInt"},
      {Float(-32769), Type(kTypeSmallInt), "Float value out of range for SmallInt"},
      {Float(std::numeric_limits<double>::quiet_NaN()), Type(kTypeInteger), "Float value out of range for Integer"},
      {Bcd(400000000, 0), Type(kTypeSmallInt), "BCD value out of range for SmallInt"},
      {LargeInt(std::numeric_limits<std::int64_t>::max()), Type(kTypeBcd), "LargeInt value out of range for BCD"},
      {Float(1e15), Type(kTypeBcd), "Float value out of range for BCD"},
      {Float(std::numeric_limits<double>::infinity()), Type(kTypeString), "Float value out of range for String"},
      {Timestamp(0, Ms(13, 5)), Type(kTypeDate), "Timestamp value out of range for Date"},
      {Timestamp(0, -1), Type(kTypeTime), "Timestamp value out of range for Time"},
      {Date(0), Type(kTypeString), "Date value out of range for String"},
      {Time(kMillisecondsPerDay), Type(kTypeTimestamp), "Time value out of range for Timestamp"},
      // Pairs without a conversion.
      {Boolean(true), Type(kTypeDate), "Cannot convert Boolean to Date"},
      {Date(1), Type(kTypeTime), "Cannot convert Date to Time"},
      {Time(0), Type(kTypeDate), "Cannot convert Time to Date"},
      {Date(1), Type(kTypeInteger), "Cannot convert Date to Integer"},
      {Integer(1), Type(kTypeDate), "Cannot convert Integer to Date"},
      {Float(1), Type(kTypeTime), "Cannot convert Float to Time"},
      {Raw(kTypeBytes, kSubtypeNone, {1}), Type(kTypeString), "Cannot convert Bytes to String"},
      {Raw(kTypeVarBytes, kSubtypeNone, {1}), Type(kTypeInteger), "Cannot convert VarBytes to Integer"},
      {Str("1"), Type(kTypeBytes), "Cannot convert String to Bytes"},
      {Str("1"), Type(kTypeBlob, kSubtypeMemo), "Cannot convert String to Memo"},
      {Raw(kTypeBlob, kSubtypeMemo, std::vector<std::uint8_t>(8)), Type(kTypeString), "Cannot convert Memo to String"},
      {Str("1", 2, kSubtypeWideString), Type(kTypeString), "Cannot convert wide string to String"},
  };
  // The target bytes are unspecified on failure, so they are not compared.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ConvertInto(cases[i].source, cases[i].to).failure, cases[i].message) << "case " << i;
  }
}

TEST(ValueTextTest, WritesTheFixedForms) {
  // Day 1 is 0001-01-01, the first day that DateText accepts.
  EXPECT_EQ(DateText(1), "0001-01-01");
  EXPECT_EQ(DateText(Day(9999, 12, 31)), "9999-12-31");
  EXPECT_EQ(DateText(Day(2010, 1, 5)), "2010-01-05");

  struct TTimeCase {
    std::int32_t milliseconds;
    std::string twentyFourHour;
    std::string twelveHour;
  };
  // The rows cover both forms of the rules. Seconds show only when they are not zero. Milliseconds
  // show, unpadded, only after seconds, so 5 ms is ".5" and 50 ms is ".50", while 23:59:00.001 is
  // "23:59". Hour 0 is 12 AM, hour 12 is 12 PM, and 13 is 01 PM.
  const std::vector<TTimeCase> times = {
      {0, "00:00", "12:00 AM"},
      {Ms(0, 30), "00:30", "12:30 AM"},
      {Ms(0, 0, 1), "00:00:01", "12:00:01 AM"},
      {Ms(11, 59, 59, 999), "11:59:59.999", "11:59:59.999 AM"},
      {Ms(12, 0), "12:00", "12:00 PM"},
      {Ms(13, 5, 7, 5), "13:05:07.5", "01:05:07.5 PM"},
      {Ms(13, 5, 7, 50), "13:05:07.50", "01:05:07.50 PM"},
      {Ms(23, 59, 0, 1), "23:59", "11:59 PM"},
  };
  for (const TTimeCase& time : times) {
    EXPECT_EQ(TimeText(time.milliseconds), time.twentyFourHour);
    EXPECT_EQ(TimeText(time.milliseconds, true), time.twelveHour);
  }

  // TimestampText rounds to the millisecond. Ms(13, 5) + 0.4 becomes 13:05 on day 0, written as
  // the time alone. Half a millisecond before a midnight rounds up to that midnight, written with
  // "00:00".
  EXPECT_EQ(TimestampText(Day(2010, 1, 5) * kDay + Ms(13, 5, 7, 5)), "2010-01-05 13:05:07.5");
  EXPECT_EQ(TimestampText(1 * kDay), "0001-01-01 00:00");
  EXPECT_EQ(TimestampText(Ms(13, 5) + 0.4), "13:05");
  EXPECT_EQ(TimestampText(Day(2010, 1, 5) * kDay - 0.5), "2010-01-05 00:00");
}

// The texts that values are written in read back as the same values, wherever the text
// keeps every digit.
TEST(ConvertTest, TextsReadBackAsTheirValues) {
  // The list covers the extremes: the largest and smallest doubles, the lowest LargeInt, the
  // lowest BCD, and the first and last supported days and times.
  const std::vector<TTyped> values = {
      Float(0.1),
      Float(1.0 / 3),
      Float(-123456789.123),
      Float(1e-7),
      Float(std::numeric_limits<double>::max()),
      Float(std::numeric_limits<double>::denorm_min()),
      LargeInt(std::numeric_limits<std::int64_t>::min()),
      Bcd(-922337203685477'5807, 4),
      Bcd(1, 4),
      Date(Day(1, 1, 1)),
      Date(Day(9999, 12, 31)),
      Time(Ms(23, 59, 59, 999)),
      Time(Ms(0, 0, 1, 5)),
      Timestamp(Day(2024, 2, 29), Ms(13, 5, 7, 5)),
      Timestamp(Day(9999, 12, 31), Ms(23, 59, 59, 999)),
      Timestamp(0, Ms(0, 1)),
  };
  for (const TTyped& value : values) {
    // Each value is written as 31 bytes of String text.
    const TResult text = ConvertInto(value, Str("", 30).type);
    ASSERT_EQ(text.failure, std::nullopt);
    // The same text bytes, typed as that String, are converted back into the original type.
    const TResult back = ConvertInto({Str("", 30).type, text.bytes}, value.type);
    // The text buffer is zero-terminated, so it prints as the text that failed.
    EXPECT_EQ(back.failure, std::nullopt) << reinterpret_cast<const char*>(text.bytes.data());
    EXPECT_EQ(back.bytes, value.bytes) << reinterpret_cast<const char*>(text.bytes.data());
  }
  // The 12-hour form, which Convert never writes, is checked by parsing it back with
  // ParseTimeText.
  for (std::int32_t milliseconds : {0, Ms(0, 30), Ms(12, 0, 1), Ms(13, 5, 7, 5), Ms(23, 59, 59, 999)}) {
    EXPECT_EQ(ParseTimeText(TimeText(milliseconds, true)), milliseconds) << TimeText(milliseconds, true);
  }
}

}  // namespace
}  // namespace kura
