/*
 * Checks both conversions of field_text.h on fields fetched by name through FieldNamed.
 * Table-driven cases run in loops that trace each case's field and text. Round trips check both
 * directions. Refusals check the field that EFieldTextError names, that its reason contains the
 * expected fragment, and that what() is the quoted field name followed by that reason. Values with
 * no text are checked the same way for FieldValueToText, while a value of the wrong kind must
 * raise std::invalid_argument instead.
 */
#include "tools/kura/field_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "tools/kura/text_format_error.h"
#include "tools/kura/text_format_test_support.h"

namespace kura::tool {
namespace {

using text_test::FieldNamed;

// Timestamps hold milliseconds counted from the start of day 0 as a double; one day is 24 × 60 ×
// 60 × 1000 ms.
constexpr double kMillisecondsPerDay = 86400000.0;

// A literal passed straight in converts to string_view and stops at its first zero byte, so bytes
// containing 00 are passed as a string_view with an explicit length.
TBytes Bytes(std::string_view bytes) { return TBytes(bytes.begin(), bytes.end()); }

// dayNumber is promoted to double before the multiplication, so 3652059 days cannot overflow
// int32. Example: Timestamp(682204, 47655016) is 682204 × 86400000 ms plus 13 h 14 min 15 s 16 ms,
// which is written as 1868-10-23 13:14:15.016.
TTimestampValue Timestamp(std::int32_t dayNumber, std::int32_t milliseconds) {
  return TTimestampValue{dayNumber * kMillisecondsPerDay + milliseconds};
}

// One value, its field, and the exact text that FieldValueToText must write and TextToFieldValue
// must read back.
struct TRoundTripCase {
  std::string_view field;
  TFieldValue value;
  std::string_view text;
};

// Each value is written as exactly this text, and the text reads back as the value.
const TRoundTripCase kRoundTripCases[] = {
    {"Name", std::monostate{}, "\\N"},
    {"Name", std::string{}, ""},
    {"Name", std::string{"plain"}, "plain"},
    // "ソ表" in cp932: both trail bytes are 5C, which must not be taken for backslashes.
    {"Name", std::string{"\x83\x5C\x95\x5C"}, "ソ表"},
    {"Name", std::string{"a\\b\tc"}, "a\\\\b\\tc"},
    {"Name", std::string{"\\N"}, "\\\\N"},
    {"Code", std::string{"ab  "}, "ab  "},
    {"Wide", std::u16string{u"\U0001F600\u00E9x"}, "\U0001F600\u00E9x"},
    {"Wide", std::monostate{}, "\\N"},
    {"Guid", std::string{"{12345678-9ABC-DEF0-1234-56789abcdef0}"}, "{12345678-9ABC-DEF0-1234-56789abcdef0}"},
    {"Day", TDateValue{1}, "0001-01-01"},
    {"Day", TDateValue{682204}, "1868-10-23"},
    {"Day", TDateValue{785087}, "2150-06-30"},
    {"Day", TDateValue{3652059}, "9999-12-31"},
    {"Day", std::monostate{}, "\\N"},
    {"Data", Bytes(std::string_view("\x00\xff\x10", 3)), "00ff10"},
    {"Notes", Bytes("line\r\n\x83\x5C\t\\end"), "line\\r\\nソ\\t\\\\end"},
    {"Notes", TBytes{}, ""},
    {"Picture", Bytes(std::string_view("\xff\x00", 2)), "ff00"},
    {"Picture", std::monostate{}, "\\N"},
    {"Flag", true, "TRUE"},
    {"Flag", false, "FALSE"},
    {"Small", std::int64_t{-32768}, "-32768"},
    {"Small", std::int64_t{32767}, "32767"},
    {"Count", std::int64_t{std::numeric_limits<std::int32_t>::min()}, "-2147483648"},
    {"Serial", std::int64_t{7}, "7"},
    {"Unsigned", std::int64_t{65535}, "65535"},
    {"Big", std::int64_t{std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
    {"Big", std::int64_t{std::numeric_limits<std::int64_t>::max()}, "9223372036854775807"},
    {"RecordID", std::int64_t{42}, "42"},
    {"Ratio", 0.1, "0.1"},
    {"Ratio", -1.5e-300, "-1.5e-300"},
    {"Ratio", 1e21, "1e+21"},
    {"Ratio", 1.0 / 3.0, "0.3333333333333333"},
    {"Price", -12.34, "-12.34"},
    {"Amount", TBcdValue{-123456789}, "-12345.6789"},
    {"Amount", TBcdValue{1}, "0.0001"},
    {"Amount", TBcdValue{-1}, "-0.0001"},
    {"Amount", TBcdValue{125000}, "12.5"},
    {"Amount", TBcdValue{0}, "0"},
    {"Amount", TBcdValue{std::numeric_limits<std::int64_t>::min()}, "-922337203685477.5808"},
    {"Amount", TBcdValue{std::numeric_limits<std::int64_t>::max()}, "922337203685477.5807"},
    {"Cents", TBcdValue{123400}, "12.34"},
    {"Raw", Bytes(std::string_view("\x00\xff\x7f", 3)), "00ff7f"},
    {"Varying", Bytes(std::string_view("\x00", 1)), "00"},
    {"Clock", TTimeValue{0}, "00:00:00.000"},
    {"Clock", TTimeValue{45296789}, "12:34:56.789"},
    {"Clock", TTimeValue{86399999}, "23:59:59.999"},
    {"Stamp", Timestamp(1, 0), "0001-01-01 00:00:00.000"},
    {"Stamp", Timestamp(682204, 47655016), "1868-10-23 13:14:15.016"},
    {"Stamp", Timestamp(3652059, 86399999), "9999-12-31 23:59:59.999"},
    // A time alone is a timestamp on day 0, as the engine reads "12:00" for a default.
    {"Stamp", Timestamp(0, 43200000), "12:00:00.000"},
};

// Each case is checked in both directions, so the table pins down one canonical text per value.
TEST(FieldTextTest, EveryTypeRoundTripsThroughItsText) {
  for (const TRoundTripCase& test : kRoundTripCases) {
    // Names the failing case in the test output, since one loop covers the whole table.
    SCOPED_TRACE(std::string(test.field) + " " + std::string(test.text));
    const TFieldDescriptor& field = FieldNamed(test.field);
    EXPECT_EQ(FieldValueToText(field, test.value), test.text);
    // The comparison includes the variant alternative, so a Name text of "" must read back as an
    // empty std::string, not as NULL.
    EXPECT_EQ(TextToFieldValue(field, test.text), test.value);
  }
}

// Empty text means NULL for every listed non-text field. A Wide field reads it as an empty
// u16string and a Guid field as an empty string, and a Notes field needs \N for NULL because its
// empty text is empty bytes.
TEST(FieldTextTest, EmptyTextIsNullExceptForTexts) {
  for (const std::string_view name : {"Day", "Data", "Picture", "Flag", "Count", "Ratio", "Amount", "Raw",
                                      "Varying", "Clock", "Stamp", "Big"}) {
    EXPECT_EQ(TextToFieldValue(FieldNamed(name), ""), TFieldValue{}) << name;
  }
  EXPECT_EQ(TextToFieldValue(FieldNamed("Wide"), ""), TFieldValue{std::u16string{}});
  EXPECT_EQ(TextToFieldValue(FieldNamed("Guid"), ""), TFieldValue{std::string{}});
  EXPECT_EQ(TextToFieldValue(FieldNamed("Notes"), "\\N"), TFieldValue{});
}

// Forms the reader accepts but the writer never produces: times without milliseconds, hex digits
// of either case, and decimals with leading zeros or trailing zero places.
TEST(FieldTextTest, ReadsOtherwiseWrittenFormsOfTheSameValues) {
  // 7 × 3600000 + 8 × 60000 + 9 × 1000 = 25689000 ms; missing milliseconds count as zero.
  EXPECT_EQ(TextToFieldValue(FieldNamed("Clock"), "07:08:09"), TFieldValue{TTimeValue{25689000}});
  // Day 1 is 0001-01-01, so 0001-01-02 is day 2, and one second adds 1000 ms.
  EXPECT_EQ(TextToFieldValue(FieldNamed("Stamp"), "0001-01-02 00:00:01"), TFieldValue{Timestamp(2, 1000)});
  EXPECT_EQ(TextToFieldValue(FieldNamed("Raw"), "ABcd"), TFieldValue{Bytes("\xab\xcd")});
  // BCD values count ten-thousandths: -7.5 is -75000. The fifth decimal place is accepted here
  // because it is a zero, while 1.23456 is refused below.
  EXPECT_EQ(TextToFieldValue(FieldNamed("Amount"), "-007.50000"), TFieldValue{TBcdValue{-75000}});
  // Cents refuses "1.234" below, yet "1.2300" reads, so trailing zeros do not count as places. The
  // value is still in ten-thousandths: 1.23 is 12300.
  EXPECT_EQ(TextToFieldValue(FieldNamed("Cents"), "1.2300"), TFieldValue{TBcdValue{12300}});
  // Look-alikes take their cp932 character, as every conversion of the system does.
  EXPECT_EQ(TextToFieldValue(FieldNamed("Name"), "\u301C"), TFieldValue{std::string{"\x81\x60"}});
}

// The reason is a fragment that must occur in EFieldTextError::Reason(), not the whole message.
struct TRefusalCase {
  std::string_view field;
  std::string_view text;
  std::string_view reason;
};

// The boundary cases sit one step past a limit: 2147483648 is one above the int32 maximum, and
// 922337203685477.5808 is one above the largest BCD value, although its negative is read in the
// round trips.
const TRefusalCase kRefusalCases[] = {
    {"Day", "2010-13-01", "\"2010-13-01\" is not a date (yyyy-mm-dd)"},
    {"Day", "2010-1-5", "\"2010-1-5\" is not a date"},
    {"Day", "0000-12-31", "is not a date"},
    {"Count", "12x", "\"12x\" is not an integer"},
    {"Count", "+12", "is not an integer"},
    {"Count", "2147483648", "\"2147483648\" is outside the range -2147483648 to 2147483647"},
    {"Small", "32768", "\"32768\" is outside the range -32768 to 32767"},
    {"Small", "-32769", "is outside the range -32768 to 32767"},
    {"Unsigned", "-1", "is outside the range 0 to 65535"},
    {"Big", "9223372036854775808", "is outside the range"},
    {"Flag", "TRUE1", "\"TRUE1\" is neither TRUE nor FALSE"},
    {"Flag", "true", "is neither TRUE nor FALSE"},
    {"Raw", "abc", "\"abc\" has an odd number of hexadecimal digits"},
    {"Data", "0g", "\"0g\" is not hexadecimal"},
    {"Raw", "00112233", "the value takes 4 bytes; the field holds 3"},
    {"Name", "a\\qb", "\"\\q\" is no escape"},
    {"Name", "\\Nx", "\"\\N\" is no escape"},
    {"Name", "abc\\", "a lone backslash ends the value"},
    {"Name", "\u20AC", "the character \"\u20AC\" (U+20AC) has no cp932 form"},
    {"Notes", "ok \U0001F600", "(U+1F600) has no cp932 form"},
    {"Name", "\xff", "not valid UTF-8"},
    {"Wide", "\xc3", "not valid UTF-8"},
    {"Name", "12345678901", "the value takes 11 bytes in cp932; the field holds 10"},
    {"Name", "ソソソソソソ", "the value takes 12 bytes in cp932; the field holds 10"},
    {"Wide", "\U0001F600\U0001F600x", "the value takes 5 UTF-16 units; the field holds 4"},
    {"Name", std::string_view("a\0b", 3), "NUL character"},
    {"Guid", "{1234}", "is not a GUID"},
    {"Amount", "1.23456", "\"1.23456\" has more than 4 decimal places"},
    {"Cents", "1.234", "has more than 2 decimal places"},
    {"Amount", "1e5", "is not a decimal number"},
    {"Amount", "1.", "is not a decimal number"},
    {"Amount", "922337203685477.5808", "is beyond the range of BCD values"},
    {"Ratio", "1,5", "\"1,5\" is not a number"},
    {"Ratio", "1e999", "is beyond the range of a floating-point number"},
    {"Clock", "24:00:00.000", "\"24:00:00.000\" is not a time (hh:mm:ss.zzz)"},
    {"Clock", "12:00:00.5", "is not a time"},
    {"Stamp", "2010-01-01T00:00:00", "is not a timestamp (yyyy-mm-dd hh:mm:ss.zzz)"},
    {"Stamp", "2010-01-01", "is not a timestamp"},
};

TEST(FieldTextTest, RefusesBadTextsNamingTheField) {
  for (const TRefusalCase& test : kRefusalCases) {
    SCOPED_TRACE(std::string(test.field) + " " + std::string(test.text));
    try {
      TextToFieldValue(FieldNamed(test.field), test.text);
      // Reached only when no exception is thrown; an exception of any other type escapes the try
      // and fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const EFieldTextError& error) {
      EXPECT_EQ(error.FieldName(), test.field);
      EXPECT_NE(error.Reason().find(test.reason), std::string::npos) << error.Reason();
      // The full message must be `field "NAME": ` followed by the reason, with no other text.
      EXPECT_EQ(std::string(error.what()), "field \"" + std::string(test.field) + "\": " + error.Reason());
    }
  }
}

// A value that FieldValueToText must refuse, and the fragment its reason must contain.
struct TUnwritableCase {
  std::string_view field;
  TFieldValue value;
  std::string_view reason;
};

// Values a damaged record may hold but no text can express: writing them fails loudly
// instead of putting "?" or a wrong date into the file.
const TUnwritableCase kUnwritableCases[] = {
    {"Day", TDateValue{0}, "the day number 0 lies outside the years 1 to 9999"},
    {"Day", TDateValue{3652060}, "lies outside the years 1 to 9999"},
    {"Clock", TTimeValue{-1}, "the time of -1 milliseconds lies outside a day"},
    {"Clock", TTimeValue{86400000}, "lies outside a day"},
    {"Stamp", TTimestampValue{-1}, "lies outside the years 1 to 9999"},
    {"Stamp", TTimestampValue{std::numeric_limits<double>::quiet_NaN()}, "lies outside the years 1 to 9999"},
    {"Name", std::string{"\x83"}, "bytes that are no cp932 text"},
    {"Notes", Bytes("ok\x83"), "bytes that are no cp932 text"},
    {"Wide", std::u16string{u"a\xD800"}, "the unpaired surrogate U+D800"},
};

TEST(FieldTextTest, RefusesValuesWithoutTextNamingTheField) {
  for (const TUnwritableCase& test : kUnwritableCases) {
    // The trace holds only the field, since these values have no text to show.
    SCOPED_TRACE(test.field);
    try {
      FieldValueToText(FieldNamed(test.field), test.value);
      ADD_FAILURE() << "written";
    } catch (const EFieldTextError& error) {
      EXPECT_EQ(error.FieldName(), test.field);
      EXPECT_NE(error.Reason().find(test.reason), std::string::npos) << error.Reason();
    }
  }
}

// The reported field name must be the UTF-8 form; any refused text serves, since only the name is
// checked.
TEST(FieldTextTest, NamesFieldsInUtf8) {
  try {
    // "x" just has to be a text this field refuses.
    TextToFieldValue(FieldNamed("価格"), "x");
    ADD_FAILURE() << "accepted";
  } catch (const EFieldTextError& error) {
    EXPECT_EQ(error.FieldName(), "価格");
  }
}

// Passing the wrong alternative is a programming error, not a text error. Notes takes TBytes
// rather than TBlobRef, and Count takes an integer rather than a string.
TEST(FieldTextTest, AValueOfTheWrongKindIsACallerError) {
  EXPECT_THROW(FieldValueToText(FieldNamed("Notes"), TBlobRef{5, true}), std::invalid_argument);
  EXPECT_THROW(FieldValueToText(FieldNamed("Count"), std::string{"5"}), std::invalid_argument);
}

}  // namespace
}  // namespace kura::tool
