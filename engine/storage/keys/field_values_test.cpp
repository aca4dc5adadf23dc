/*
 * Exercises TRecordFields through the TTestTable helper, which builds tables and records and makes
 * Set and Get calls by field name. The cases cover a round trip for each field type, followed by a
 * null that must zero the slot. They also cover string cutting, trimming and case mapping by
 * locale, Boolean and BLOB-reference encoding, system fields, unknown field numbers, refused
 * values that must leave the record unchanged byte for byte, computed fields and an uninstalled
 * locale. Each case starts from a fresh NewRecord, so no case sees another's bytes.
 */
#include "engine/storage/keys/field_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_format_test_support.h"
#include "engine/storage/keys/key_test_support.h"

namespace kura {
namespace {

using namespace std::string_literals;
using key_test::EngineErrorOf;
using key_test::Field;
using key_test::TTestTable;

// 日 in cp932.
const std::string kNichi = "\x93\xFA";

class FieldValuesTest : public ::testing::Test {
 protected:
  // One field of every type: Name String(20), Code FixedChar(5), Wide wide string(10),
  // Guid, Day, Data/Notes/Picture BLOBs, Flag, Small, Count, Serial, Ratio, Price,
  // Amount BCD(2), Raw Bytes(3), Clock, Stamp, Unsigned, Varying VarBytes(7), Big.
  TTestTable table_{format_test::EveryTypeDefinitions()};

  // The presence byte and value bytes of a named field, for checks on the raw image.
  std::span<const std::uint8_t> Slot(const std::vector<std::uint8_t>& record, std::string_view name) {
    const TFieldDescriptor& field = table_.Fields().Field(table_.Number(name));
    return std::span(record).subspan(field.offset, kPresenceByteSize + field.physicalSize);
  }
};

TEST_F(FieldValuesTest, EveryTypeRoundTripsThroughSetFieldAndGetField) {
  struct TCase {
    std::string_view field;
    TFieldValue stored;
    TFieldValue read;
  };
  // Read values differ from stored ones where SetField normalises. A non-zero block reference
  // makes Data present, 5 stores true, and 3 reads as 3.0. Amount's two places round 1.2345 to
  // 1.23 (12'300), while 2.5 and -3 are scaled to 25'000 and -30'000. Raw holds 3 bytes, so {9} is
  // padded and four bytes are cut.
  const TCase cases[] = {
      {"Name", "Quest of "s + kNichi, "Quest of "s + kNichi},
      {"Code", "ab  "s, "ab  "s},
      {"Wide", u"\u65E5\u672C"s, u"\u65E5\u672C"s},
      {"Guid", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"s, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"s},
      {"Day", TDateValue{738'000}, TDateValue{738'000}},
      {"Data", TBlobRef{5, false}, TBlobRef{5, true}},
      {"Notes", TBlobRef{-3, true}, TBlobRef{-3, true}},
      {"Picture", TBlobRef{-3, false}, TBlobRef{-3, false}},
      {"Flag", true, true},
      {"Flag", false, false},
      {"Flag", std::int64_t{5}, true},
      {"Small", std::int64_t{-32768}, std::int64_t{-32768}},
      {"Count", std::int64_t{std::numeric_limits<std::int32_t>::min()}, std::int64_t{std::numeric_limits<std::int32_t>::min()}},
      {"Serial", std::int64_t{7}, std::int64_t{7}},
      {"Ratio", -0.25, -0.25},
      {"Ratio", std::int64_t{3}, 3.0},
      {"Price", 12.34, 12.34},
      {"Amount", TBcdValue{1'234'500}, TBcdValue{1'234'500}},
      {"Amount", TBcdValue{12'345}, TBcdValue{12'300}},
      {"Amount", 2.5, TBcdValue{25'000}},
      {"Amount", std::int64_t{-3}, TBcdValue{-30'000}},
      {"Raw", TBytes{1, 2, 3}, TBytes{1, 2, 3}},
      {"Raw", TBytes{9}, TBytes{9, 0, 0}},
      {"Raw", TBytes{1, 2, 3, 4}, TBytes{1, 2, 3}},
      {"Clock", TTimeValue{43'200'000}, TTimeValue{43'200'000}},
      {"Stamp", TTimestampValue{63'000'000'000'000.5}, TTimestampValue{63'000'000'000'000.5}},
      {"Unsigned", std::int64_t{65535}, std::int64_t{65535}},
      {"Varying", TBytes{1, 2, 3, 4, 5, 6, 7}, TBytes{1, 2, 3, 4, 5, 6, 7}},
      {"Big", std::int64_t{std::numeric_limits<std::int64_t>::min()}, std::int64_t{std::numeric_limits<std::int64_t>::min()}},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.field) + " value kind " + std::to_string(testCase.stored.index()));
    std::vector<std::uint8_t> record = table_.NewRecord();
    table_.Set(record, testCase.field, testCase.stored);
    EXPECT_EQ(table_.Get(record, testCase.field), testCase.read);
    // Every field, BLOBs included, must go back to null with its presence byte and value bytes all
    // zero.
    table_.Set(record, testCase.field, std::monostate{});
    EXPECT_TRUE(IsNullValue(table_.Get(record, testCase.field)));
    for (std::uint8_t byte : Slot(record, testCase.field)) ASSERT_EQ(byte, 0) << "null leaves a zeroed slot";
  }
}

TEST_F(FieldValuesTest, StringsAreCutTrimmedAndStoredAsNullWhenEmpty) {
  struct TCase {
    std::string label;
    std::string_view field;
    std::string text;
    TFieldValue read;
  };
  // Name is a String(20) and is trimmed at the end. Code is FixedChar(5): it keeps blanks and is
  // cut to 5 bytes, so abcd followed by a two-byte character loses the whole character rather than
  // keep its lead byte.
  const TCase cases[] = {
      {"trailing blanks removed", "Name", "abc   ", "abc"s},
      {"leading blanks kept", "Name", "  abc", "  abc"s},
      {"FixedChar keeps trailing blanks", "Code", "ab   ", "ab   "s},
      {"empty text is null", "Name", "", std::monostate{}},
      {"blanks alone are null", "Name", "    ", std::monostate{}},
      {"FixedChar blanks are a value", "Code", "  ", "  "s},
      {"text ends at a zero byte", "Name", "ab\0cd"s, "ab"s},
      {"cut to the declared size", "Code", "abcdefg", "abcde"s},
      {"a double-byte character that fits whole", "Code", "abc" + kNichi, "abc" + kNichi},
      {"never half a double-byte character", "Code", "abcd" + kNichi, "abcd"s},
      {"GUID trimmed like a String", "Guid", "{x}  ", "{x}"s},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    std::vector<std::uint8_t> record = table_.NewRecord();
    // Longer text first, so the check below proves that the new value clears every byte it no
    // longer uses.
    table_.Set(record, testCase.field, "previous longer text"s);
    table_.Set(record, testCase.field, testCase.text);
    EXPECT_EQ(table_.Get(record, testCase.field), testCase.read);
    const std::span<const std::uint8_t> slot = Slot(record, testCase.field);
    const auto* text = std::get_if<std::string>(&testCase.read);
    // Presence is 1 only when text is read back; a null string slot holds no bytes at all.
    EXPECT_EQ(slot[0], text != nullptr ? 1 : 0);
    const std::size_t length = text != nullptr ? text->size() : 0;
    for (std::size_t i = 1 + length; i < slot.size(); ++i) ASSERT_EQ(slot[i], 0) << "byte " << i;
  }
}

// Locale 0 maps only ASCII letters, while an installed locale maps full-width letters too. The
// wide field holds 5 units. With locale 0, straße is cut to straß and then mapped. With English
// US, ß becomes SS, and STRASSE has 7 units, so it is cut to STRAS.
TEST(FieldValuesCaseTest, CharacterCaseFollowsTheLocale) {
  auto upper = Field("Upper", kTypeString, 0, 10);
  upper.charCase = kCharCaseUpper;
  auto lower = Field("Lower", kTypeString, 0, 10);
  lower.charCase = kCharCaseLower;
  auto wideUpper = Field("WideUpper", kTypeString, kSubtypeWideString, 5);
  wideUpper.charCase = kCharCaseUpper;
  const std::string fullWidthA = "\x82\x81";        // ａ
  const std::string fullWidthCapitalA = "\x82\x60";  // Ａ
  struct TCase {
    std::string label;
    std::uint32_t localeId;
    std::string_view field;
    TFieldValue stored;
    TFieldValue read;
  };
  const TCase cases[] = {
      {"locale 0 maps ASCII letters", 0, "Upper", "aBc" + fullWidthA, "ABC" + fullWidthA},
      {"a locale maps every letter", key_test::kEnglishUS, "Upper", "aBc" + fullWidthA, "ABC" + fullWidthCapitalA},
      {"lower case", key_test::kJapanese, "Lower", "ABC" + fullWidthCapitalA, "abc" + fullWidthA},
      {"wide text, locale 0: cut, then ASCII mapped", 0, "WideUpper", u"stra\u00DFe"s, u"STRA\u00DF"s},
      {"wide text grows and is cut again", key_test::kEnglishUS, "WideUpper", u"stra\u00DFe"s, u"STRAS"s},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    TTestTable table({upper, lower, wideUpper}, testCase.localeId);
    std::vector<std::uint8_t> record = table.NewRecord();
    table.Set(record, testCase.field, testCase.stored);
    EXPECT_EQ(table.Get(record, testCase.field), testCase.read);
  }
}

TEST_F(FieldValuesTest, BooleansStoreOneForAnyTrueValue) {
  std::vector<std::uint8_t> record = table_.NewRecord();
  table_.Set(record, "Flag", std::int64_t{-7});
  // The value is a little-endian 16-bit 1 after the presence byte, whatever non-zero integer came
  // in.
  EXPECT_EQ(Slot(record, "Flag")[1], 1);
  EXPECT_EQ(Slot(record, "Flag")[2], 0);
  // Any non-zero stored value reads as true.
  const TFieldDescriptor& flag = table_.Fields().Field(table_.Number("Flag"));
  // Writes 7 straight into the low value byte, a value SetField never produces.
  record[flag.offset + 1] = 7;
  EXPECT_EQ(table_.Get(record, "Flag"), TFieldValue(true));
  table_.Set(record, "Flag", std::int64_t{0});
  EXPECT_EQ(table_.Get(record, "Flag"), TFieldValue(false));
}

TEST_F(FieldValuesTest, BlobReferencesKeepTheBlobIdentifierAndTakeTheHandlesPresence) {
  std::vector<std::uint8_t> record = table_.NewRecord();
  const TFieldDescriptor& data = table_.Fields().Field(table_.Number("Data"));
  // Past the presence byte and the 4-byte reference.
  const std::size_t identifierOffset = data.offset + 1 + 4;
  record[identifierOffset] = 0x2A;
  // A zero reference is null even when the caller asks for presence.
  table_.Set(record, "Data", TBlobRef{.reference = 0, .present = true});
  EXPECT_EQ(table_.Get(record, "Data"), TFieldValue(TBlobRef{0, false})) << "no first block is null";
  // A negative handle takes its presence from the caller and keeps its reference while null.
  table_.Set(record, "Data", TBlobRef{.reference = -2, .present = false});
  EXPECT_TRUE(IsNullValue(table_.Get(record, "Data")));
  EXPECT_EQ(std::get<TBlobRef>(table_.Get(record, "Data")).reference, -2) << "a null open BLOB keeps its handle";
  table_.Set(record, "Data", TBlobRef{.reference = -2, .present = true});
  EXPECT_FALSE(IsNullValue(table_.Get(record, "Data")));
  // The identifier survives because a BLOB is staged from its current bytes.
  EXPECT_EQ(record[identifierOffset], 0x2A);
  table_.Set(record, "Data", std::monostate{});
  EXPECT_EQ(record[identifierOffset], 0) << "null zeroes the whole slot";
}

TEST_F(FieldValuesTest, SystemFieldsAreReadButNeverSet) {
  // NewRecord(12) gives record ID 12, read back through the system field number.
  std::vector<std::uint8_t> record = table_.NewRecord(12);
  SetRecordHash(record, TMd5Digest{1, 2, 3});
  EXPECT_EQ(table_.Fields().GetField(kRecordIDFieldNumber, record), TFieldValue(std::int64_t{12}));
  TBytes hash(16, 0);
  hash[0] = 1, hash[1] = 2, hash[2] = 3;
  EXPECT_EQ(table_.Fields().GetField(kRecordHashFieldNumber, record), TFieldValue(hash));
  const std::vector<std::uint8_t> before = record;
  // Even with internal set, system fields are left untouched.
  table_.Fields().SetField(kRecordIDFieldNumber, record, std::int64_t{99}, true);
  table_.Fields().SetField(kRecordHashFieldNumber, record, std::monostate{}, true);
  EXPECT_EQ(record, before);
}

TEST_F(FieldValuesTest, UnknownFieldNumbersRaiseInvalidField) {
  std::vector<std::uint8_t> record = table_.NewRecord();
  const auto fieldCount = static_cast<std::uint16_t>(table_.Fields().Fields().size());
  // 0 and one past the last field number are out of range, and 65533 lies just below the
  // RecordHash number.
  for (std::uint16_t number : {std::uint16_t{0}, static_cast<std::uint16_t>(fieldCount + 1), std::uint16_t{65533}}) {
    SCOPED_TRACE(number);
    try {
      table_.Fields().GetField(number, record);
      ADD_FAILURE() << "no error";
    } catch (const EKuraEngineError& error) {
      EXPECT_EQ(error.EngineCode(), kErrInvalidField);
      // The context names the table and gives the field number as text.
      EXPECT_EQ(error.ContextField(), std::to_string(number));
      EXPECT_EQ(error.ContextTable(), "Test");
    }
    EXPECT_EQ(EngineErrorOf([&] { table_.Fields().SetField(number, record, std::int64_t{1}); }), kErrInvalidField);
  }
}

TEST(FieldValuesRangeTest, RefusedValuesLeaveTheRecordAsItWas) {
  TTestTable table({Field("Small", kTypeSmallInt), Field("Count", kTypeInteger), Field("Unsigned", kTypeWord),
                    Field("Fine", kTypeBcd, 0, 0, 20)});
  struct TCase {
    std::string_view field;
    TFieldValue before;
    TFieldValue refused;
    std::uint16_t code;  // 0: a caller error, not an engine error
  };
  // NaN, text and a double into Integer are wrong kinds; -1e300 fails the double range check
  // before any packing.
  const TCase cases[] = {
      {"Small", std::int64_t{7}, std::int64_t{32768}, kErrAboveMaximum},
      {"Small", std::int64_t{7}, std::int64_t{-32769}, kErrBelowMinimum},
      {"Count", std::int64_t{7}, std::int64_t{std::int64_t{1} << 31}, kErrAboveMaximum},
      {"Unsigned", std::int64_t{7}, std::int64_t{-1}, kErrBelowMinimum},
      // 20 decimal places leave 12 integer digits.
      {"Fine", TBcdValue{7}, TBcdValue{1'000'000'000'000'0000}, kErrAboveMaximum},
      {"Fine", TBcdValue{7}, -1e300, kErrBelowMinimum},
      {"Fine", TBcdValue{7}, std::numeric_limits<double>::quiet_NaN(), 0},
      {"Count", std::int64_t{7}, "7"s, 0},
      {"Count", std::int64_t{7}, 7.0, 0},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.field) + " value kind " + std::to_string(testCase.refused.index()));
    std::vector<std::uint8_t> record = table.NewRecord();
    table.Set(record, testCase.field, testCase.before);
    // Snapshot taken after the valid value, so the comparison below proves that the refused value
    // changed no byte.
    const std::vector<std::uint8_t> before = record;
    if (testCase.code == 0) {
      EXPECT_THROW(table.Set(record, testCase.field, testCase.refused), std::invalid_argument);
    } else {
      EXPECT_EQ(EngineErrorOf([&] { table.Set(record, testCase.field, testCase.refused); }), testCase.code);
    }
    EXPECT_EQ(record, before);
  }
}

TEST(FieldValuesComputedTest, ComputedFieldsLiveAfterTheStoredBytesAndAreRecomputedOnEveryAssignment) {
  auto sum = Field("Sum", kTypeInteger);
  sum.computed = true;
  TTestTable table({Field("A", kTypeInteger), sum, Field("B", kTypeInteger)});
  const TRecordFields& fields = table.Fields();
  // The computed Sum, though declared between A and B, is placed after all stored bytes; its slot
  // adds a presence byte and 4 value bytes.
  EXPECT_EQ(fields.Field(table.Number("Sum")).offset, fields.RecordSize());
  EXPECT_EQ(fields.InMemoryRecordSize(), fields.RecordSize() + 5);

  std::vector<std::uint8_t> record = table.NewRecord();
  // With a computed field and no evaluator, setting a stored field throws.
  EXPECT_THROW(table.Set(record, "A", std::int64_t{2}), std::logic_error) << "no evaluator, no silent stale value";

  table.Fields().SetComputedFieldEvaluator([&](const TFieldDescriptor&, std::span<const std::uint8_t> image) {
    const TFieldValue a = fields.GetField(table.Number("A"), image);
    const TFieldValue b = fields.GetField(table.Number("B"), image);
    // The evaluator reads the image given to it, so Sum follows A and B.
    if (IsNullValue(a) || IsNullValue(b)) return TFieldValue{};
    return TFieldValue(std::get<std::int64_t>(a) + std::get<std::int64_t>(b));
  });
  table.Set(record, "A", std::int64_t{2});
  // B is still null, so Sum is null.
  EXPECT_TRUE(IsNullValue(table.Get(record, "Sum")));
  table.Set(record, "B", std::int64_t{3});
  EXPECT_EQ(table.Get(record, "Sum"), TFieldValue(std::int64_t{5}));
  table.Set(record, "Sum", std::int64_t{99});
  EXPECT_EQ(table.Get(record, "Sum"), TFieldValue(std::int64_t{5})) << "only internal assignments set computed fields";
  // An internal assignment stores 99 and, because it is to a computed field, triggers no
  // recompute.
  fields.SetField(table.Number("Sum"), record, std::int64_t{99}, true);
  EXPECT_EQ(table.Get(record, "Sum"), TFieldValue(std::int64_t{99}));
  // An explicit recompute brings back the evaluated 5.
  fields.RecomputeFields(record);
  EXPECT_EQ(table.Get(record, "Sum"), TFieldValue(std::int64_t{5}));
}

TEST(FieldValuesLocaleTest, ALocaleThatIsNotInstalledIsRefused) {
  // The constructor checks the locale before laying out fields; this id is one the test expects
  // not to be installed.
  EXPECT_EQ(EngineErrorOf([] { TTestTable table({Field("A", kTypeInteger)}, 0x7FFF0); }), kErrLocaleNotInstalled);
}

}  // namespace
}  // namespace kura
