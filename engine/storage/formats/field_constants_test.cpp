/*
 * Table-driven tests of the constant and default rules. For each field type they list texts that
 * must pass and texts that must fail, then check the CURRENT_ names for each temporal type, then
 * check a whole descriptor's three texts together. Each failure prints the numeric type code and
 * the text, so the failing case can be found in the tables.
 */
#include "engine/storage/formats/field_constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/formats/field_types.h"

namespace kura {
namespace {

// The checks read only the type, so subtypes here only show that the base type decides.
TFieldDescriptor OfType(std::uint8_t type, std::uint8_t subtype = kSubtypeNone) {
  return TFieldDescriptor{.type = type, .subtype = subtype};
}

TEST(FieldConstantsTest, ConstantsOfEachType) {
  struct TCase {
    TFieldDescriptor field;
    std::vector<std::string> valid;
    std::vector<std::string> invalid;
  };
  // String-like types accept anything, even a CURRENT_ name. The numeric rows probe each end of a
  // range and one step past it. The temporal rows show that CURRENT_ names are not constants.
  const std::vector<TCase> cases = {
      {OfType(kTypeString), {"anything", "CURRENT_GUID", " "}, {}},
      {OfType(kTypeBlob, kSubtypeMemo), {"anything"}, {}},
      {OfType(kTypeBytes), {"anything"}, {}},
      {OfType(kTypeBoolean), {"TRUE", "false", "True"}, {"1", "yes", "TRUE "}},
      {OfType(kTypeSmallInt), {"-32768", "32767", "+5"}, {"32768", "1.0", "", "+", "--1", " 1"}},
      {OfType(kTypeWord), {"0", "65535"}, {"-1", "65536"}},
      {OfType(kTypeInteger), {"-2147483648", "2147483647"}, {"2147483648", "1e3", "abc"}},
      {OfType(kTypeInteger, kSubtypeAutoInc), {"7"}, {"x"}},
      {OfType(kTypeLargeInt), {"9223372036854775807", "-9223372036854775808"}, {"9223372036854775808"}},
      {OfType(kTypeFloat), {"1.5", "-.5", "5.", "+1e3", "2E-2", "7"}, {".", "1e", "1,5", "1.5.2", "e3", "inf", "nan", "1e999"}},
      {OfType(kTypeFloat, kSubtypeCurrency), {"12.34"}, {"12,34"}},
      {OfType(kTypeBcd), {"922337203685477.5807", "-0.25"}, {"922337203685478", "x"}},
      {OfType(kTypeDate), {"2009-12-31"}, {"31.12.2009", "CURRENT_DATE"}},
      {OfType(kTypeTime), {"12:30 PM", "23:59:59.999"}, {"24:00", "CURRENT_TIME"}},
      {OfType(kTypeTimestamp), {"2009-12-31 23:59", "2009-12-31", "23:59"}, {"2009-12-31T23:59", "CURRENT_TIMESTAMP"}},
  };
  for (const TCase& testCase : cases) {
    for (const std::string& text : testCase.valid) {
      EXPECT_TRUE(IsConstantOfFieldType(testCase.field, text)) << int{testCase.field.type} << ": " << text;
    }
    for (const std::string& text : testCase.invalid) {
      EXPECT_FALSE(IsConstantOfFieldType(testCase.field, text)) << int{testCase.field.type} << ": " << text;
    }
  }
}

TEST(FieldConstantsTest, DefaultsMayNameTheCurrentMoment) {
  struct TCase {
    std::uint8_t type;
    std::string text;
    bool valid;
  };
  // Each name is accepted only by the types listed for it, and only in upper case.
  const std::vector<TCase> cases = {
      {kTypeDate, "CURRENT_DATE", true},           {kTypeDate, "CURRENT_TIME", false},
      {kTypeDate, "CURRENT_TIMESTAMP", false},     {kTypeTime, "CURRENT_TIME", true},
      {kTypeTime, "CURRENT_DATE", false},          {kTypeTimestamp, "CURRENT_DATE", true},
      {kTypeTimestamp, "CURRENT_TIME", true},      {kTypeTimestamp, "CURRENT_TIMESTAMP", true},
      {kTypeTimestamp, "current_timestamp", false}, {kTypeInteger, "CURRENT_DATE", false},
      {kTypeDate, "2009-12-31", true},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(IsDefaultOfFieldType(OfType(testCase.type), testCase.text), testCase.valid)
        << int{testCase.type} << ": " << testCase.text;
  }
}

TEST(FieldConstantsTest, AFieldsTextsAreCheckedTogether) {
  TFieldDescriptor field = OfType(kTypeDate);
  // A descriptor with all three texts empty is valid.
  EXPECT_TRUE(FieldConstantsValid(field));
  field.minValue = "2000-01-01";
  field.defaultValue = "CURRENT_DATE";
  EXPECT_TRUE(FieldConstantsValid(field));
  // "CURRENT_DATE" is accepted as the default but not as the maximum, so adding it there turns the
  // result false.
  field.maxValue = "CURRENT_DATE";
  EXPECT_FALSE(FieldConstantsValid(field));
}

}  // namespace
}  // namespace kura
