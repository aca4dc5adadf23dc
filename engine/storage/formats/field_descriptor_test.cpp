/*
 * Checks that field descriptors encode to exact bytes and decode back unchanged, that the computed
 * and hidden flags are stored, and that the system fields and lookups behave as declared.
 * EveryTypeDescriptors and ExpectedDescriptorArray describe the same table from two sides, as
 * descriptors and as the bytes expected for them, so an edit to one needs the matching edit to the
 * other.
 */
#include "engine/storage/formats/field_descriptor.h"

#include <gtest/gtest.h>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_format_test_support.h"

namespace kura {
namespace {

using format_test::EveryTypeFields;
using format_test::ExpectedDescriptorBytes;

// The every-type fields laid out, with the attributes that only some fields carry.
std::vector<TFieldDescriptor> EveryTypeDescriptors() {
  // LayoutRecord fills in the physical sizes and offsets, which the round trip below expects to
  // survive encoding.
  std::vector<TFieldDescriptor> fields = format_test::EveryTypeDefinitions();
  LayoutRecord(fields);
  fields[0].description = "\x96\xbc\x91\x4f";  // 名前 in cp932
  fields[0].required = true;
  fields[0].charCase = kCharCaseUpper;
  fields[0].defaultValue = "CURRENT_GUID";
  fields[4].minValue = "2000-01-01";
  fields[4].maxValue = "2099-12-31";
  fields[4].defaultValue = "CURRENT_DATE";
  fields[6].compression = 9;
  return fields;
}

std::vector<std::uint8_t> ExpectedDescriptorArray() {
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < EveryTypeFields().size(); ++i) {
    format_test::TExpectedBytes descriptor(0);
    descriptor.Bytes() = ExpectedDescriptorBytes(static_cast<std::uint16_t>(i + 1), EveryTypeFields()[i]);
    // Each overlay writes, at its byte offset, an attribute that EveryTypeDescriptors sets: for
    // field 1 the description at 63, required at 174 and character case 2 at 175; a default text
    // always sits at 378.
    if (i == 0) {
      descriptor.PutShortString(63, "\x96\xbc\x91\x4f");
      descriptor.PutUnsigned(174, 1, 1);
      descriptor.PutUnsigned(175, 2, 1);
      descriptor.PutShortString(378, "CURRENT_GUID");
    }
    // Field 5 carries minimum, maximum and default texts, stored 101 bytes apart at 176, 277 and
    // 378.
    if (i == 4) {
      descriptor.PutShortString(176, "2000-01-01");
      descriptor.PutShortString(277, "2099-12-31");
      descriptor.PutShortString(378, "CURRENT_DATE");
    }
    if (i == 6) descriptor.PutUnsigned(479, 9, 1);
    expected.insert(expected.end(), descriptor.Bytes().begin(), descriptor.Bytes().end());
  }
  return expected;
}

TEST(FieldDescriptorTest, DescriptorArrayOfEveryTypeIsByteExact) {
  const std::vector<TFieldDescriptor> fields = EveryTypeDescriptors();
  const std::vector<std::uint8_t> stored = EncodeFieldDescriptorArray(fields, TTableCipher());
  // 21 descriptors of 768 bytes each, back to back; the ASSERT stops the test before the byte
  // comparison if the length is wrong.
  ASSERT_EQ(stored.size(), 21u * 768u);
  EXPECT_EQ(stored, ExpectedDescriptorArray());
  EXPECT_EQ(DecodeFieldDescriptorArray(stored, TTableCipher()), fields);
}

// A computed, hidden Float column, as result tables have; the round trip also shows that a
// descriptor with zero physical size and offset decodes unchanged.
TEST(FieldDescriptorTest, ComputedAndHiddenFlagsOfResultTables) {
  TFieldDescriptor field{.number = 1, .name = "Total", .type = kTypeFloat, .computed = true, .hidden = true};
  std::array<std::uint8_t, 768> bytes{};
  EncodeFieldDescriptor(field, bytes);
  EXPECT_EQ(bytes[480], 1);
  EXPECT_EQ(bytes[485], 1);
  EXPECT_EQ(DecodeFieldDescriptor(bytes), field);
}

TEST(FieldDescriptorTest, SystemFieldsHaveBuiltInDescriptors) {
  const TFieldDescriptor& recordID = RecordIDDescriptor();
  EXPECT_EQ(recordID.number, 65535);
  EXPECT_EQ(recordID.name, "RecordID");
  EXPECT_EQ(recordID.type, 6);
  EXPECT_EQ(recordID.physicalSize, 4);
  EXPECT_EQ(recordID.offset, 5);
  const TFieldDescriptor& recordHash = RecordHashDescriptor();
  EXPECT_EQ(recordHash.number, 65534);
  EXPECT_EQ(recordHash.name, "RecordHash");
  EXPECT_EQ(recordHash.type, 9);
  EXPECT_EQ(recordHash.subtype, 100);
  EXPECT_EQ(recordHash.declaredSize, 16);
  EXPECT_EQ(recordHash.physicalSize, 16);
  EXPECT_EQ(recordHash.offset, 9);
}

TEST(FieldDescriptorTest, LookupsFindStoredAndSystemFields) {
  const std::vector<TFieldDescriptor> fields = EveryTypeDescriptors();
  EXPECT_EQ(FindFieldByNumber(fields, 5)->name, "Day");
  // System fields come back as the built-in descriptors themselves, so pointer equality holds; 22
  // is one past the 21 stored fields.
  EXPECT_EQ(FindFieldByNumber(fields, 65535), &RecordIDDescriptor());
  EXPECT_EQ(FindFieldByNumber(fields, 65534), &RecordHashDescriptor());
  EXPECT_EQ(FindFieldByNumber(fields, 22), nullptr);
  // Name lookup ignores case for stored and system fields alike.
  EXPECT_EQ(FindFieldByName(fields, "pICTURE")->number, 8);
  EXPECT_EQ(FindFieldByName(fields, "recordid"), &RecordIDDescriptor());
  EXPECT_EQ(FindFieldByName(fields, "RECORDHASH"), &RecordHashDescriptor());
  EXPECT_EQ(FindFieldByName(fields, "Missing"), nullptr);
}

}  // namespace
}  // namespace kura
