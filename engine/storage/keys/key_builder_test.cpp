/*
 * Tests BuildKey against expected key bytes for each field type, RecordID and RecordHash keys,
 * non-unique suffixes, buffer padding, case-insensitive text and rejected index fields. Most tests
 * use the fixture's table of every field type and build one-field unique indexes through KeyOf.
 * The CompareKeys checks confirm that the expected bytes also give the expected order.
 */
#include "engine/storage/keys/key_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_format_test_support.h"
#include "engine/storage/keys/key_compare.h"
#include "engine/storage/keys/key_test_support.h"

namespace kura {
namespace {

using namespace std::string_literals;
using key_test::EngineErrorOf;
using key_test::Field;
using key_test::TTestTable;
using TKey = std::vector<std::uint8_t>;

class KeyBuilderTest : public ::testing::Test {
 protected:
  // The table is shared by every test in the fixture and holds one field of each type under the
  // names used below.
  TTestTable table_{format_test::EveryTypeDefinitions()};

  // The key of a one-field unique index on `field` for a record holding `value`.
  TKey KeyOf(std::string_view field, const TFieldValue& value, std::int32_t recordID = 1) {
    std::vector<std::uint8_t> record = table_.NewRecord(recordID);
    // RecordID and RecordHash are set by NewRecord or SetRecordHash, so KeyOf does not write a
    // value for them.
    if (field != "RecordID" && field != "RecordHash") table_.Set(record, field, value);
    return BuildKey(table_.Layout(table_.Index({field})), record);
  }
};

TEST_F(KeyBuilderTest, EachTypeHasItsOrderPreservingEncoding) {
  struct TCase {
    std::string label;
    std::string_view field;
    TFieldValue value;
    TKey key;
  };
  // Each case traces one encoder. AutoInc 258 (0x0102) becomes 80 00 01 02. Timestamp 2.0
  // (0x4000000000000000) gets its sign bit set and becomes C0 00. BCD 15000 is 0x3A98.
  const TCase cases[] = {
      {"Integer -1", "Count", std::int64_t{-1}, {1, 0x7F, 0xFF, 0xFF, 0xFF}},
      {"Integer 0", "Count", std::int64_t{0}, {1, 0x80, 0, 0, 0}},
      {"null Integer: null byte 0, then the zeroed value", "Count", std::monostate{}, {0, 0x80, 0, 0, 0}},
      {"AutoInc", "Serial", std::int64_t{258}, {1, 0x80, 0, 1, 2}},
      {"Date", "Day", TDateValue{1}, {1, 0x80, 0, 0, 1}},
      {"Time", "Clock", TTimeValue{-2}, {1, 0x7F, 0xFF, 0xFF, 0xFE}},
      {"SmallInt", "Small", std::int64_t{-2}, {1, 0x7F, 0xFE}},
      {"Word unchanged", "Unsigned", std::int64_t{0x1234}, {1, 0x12, 0x34}},
      {"Boolean unchanged", "Flag", true, {1, 0x00, 0x01}},
      {"LargeInt", "Big", std::int64_t{1}, {1, 0x80, 0, 0, 0, 0, 0, 0, 1}},
      {"Float 1.0: sign bit set", "Ratio", 1.0, {1, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"Float -1.0: every bit inverted", "Ratio", -1.0, {1, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"Currency", "Price", 0.0, {1, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"Timestamp", "Stamp", TTimestampValue{2.0}, {1, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {"BCD 1.5 as the currency integer 15000", "Amount", TBcdValue{15'000}, {1, 0x80, 0, 0, 0, 0, 0, 0x3A, 0x98}},
      {"Bytes as stored", "Raw", TBytes{0xFF, 0, 7}, {1, 0xFF, 0, 7}},
      {"FixedChar zero-terminated, zero-filled", "Code", "ab "s, {1, 'a', 'b', ' ', 0, 0, 0}},
      {"wide text big-endian", "Wide", u"A\u65E5"s, {1, 0, 'A', 0x65, 0xE5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // SCOPED_TRACE labels each failure with the case that produced it.
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    EXPECT_EQ(KeyOf(testCase.field, testCase.value), testCase.key);
  }
}

TEST_F(KeyBuilderTest, RecordIDKeysOrderAsNumbersAndRecordHashKeysAreTheStoredBytes) {
  // 256 is stored little-endian as 00 01 00 00. The key is big-endian with the sign bit inverted,
  // so it reads 80 00 01 00.
  EXPECT_EQ(KeyOf("RecordID", {}, 256), (TKey{1, 0x80, 0, 1, 0}));
  EXPECT_EQ(KeyOf("RecordID", {}, -1), (TKey{1, 0x7F, 0xFF, 0xFF, 0xFF}));
  std::vector<std::uint8_t> record = table_.NewRecord();
  SetRecordHash(record, TMd5Digest{0xAB, 0xCD});
  const TKey key = BuildKey(table_.Layout(table_.Index({"RecordHash"})), record);
  // The RecordHash key is one null byte followed by the 16 digest bytes, unchanged.
  TKey expected(17, 0);
  expected[0] = 1, expected[1] = 0xAB, expected[2] = 0xCD;
  EXPECT_EQ(key, expected);
}

TEST_F(KeyBuilderTest, NonUniqueKeysOfEqualValuesDifferOnlyInTheRecordIDSuffix) {
  const TKeyLayout layout = table_.Layout(table_.Index({"Count", "Name"}, {}, false));
  // 5 bytes for Count (null byte plus int32), 22 for Name, and 4 for the RecordID suffix.
  EXPECT_EQ(layout.KeySize(), 5 + 22 + 4);
  std::vector<std::uint8_t> record7 = table_.NewRecord(7);
  table_.Set(record7, "Count", std::int64_t{42});
  table_.Set(record7, "Name", "Quest"s);
  std::vector<std::uint8_t> record12 = record7;
  SetRecordID(record12, 12);
  const TKey key7 = BuildKey(layout, record7);
  const TKey key12 = BuildKey(layout, record12);
  // Every byte before the 4-byte suffix must be the same, because both records hold the same field
  // values.
  EXPECT_TRUE(std::equal(key7.begin(), key7.end() - 4, key12.begin()));
  EXPECT_EQ(TKey(key7.end() - 4, key7.end()), (TKey{0x80, 0, 0, 0x07}));
  EXPECT_EQ(TKey(key12.end() - 4, key12.end()), (TKey{0x80, 0, 0, 0x0C}));
  // The suffix alone decides the order, and 7 sorts before 12.
  EXPECT_LT(CompareKeys(layout, key7, key12, layout.KeySize()), 0);
}

TEST_F(KeyBuilderTest, KeyBuffersAreZeroedBeyondTheKey) {
  const TKeyLayout layout = table_.Layout(table_.Index({"Small"}));
  // Filling with 0xEE shows which bytes BuildKey overwrites.
  TKey buffer(16, 0xEE);
  BuildKey(layout, table_.NewRecord(), buffer);
  // A new record leaves Small null, giving 00 80 00. The other 13 bytes of the buffer are zeroed.
  EXPECT_EQ(buffer, (TKey{0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  TKey shortBuffer(2);
  // A buffer shorter than the 3-byte key is rejected before anything is written.
  EXPECT_THROW(BuildKey(layout, table_.NewRecord(), shortBuffer), std::invalid_argument);
}

TEST_F(KeyBuilderTest, CaseInsensitiveIndexesTakeTextInUpperCase) {
  TTestTable table({Field("Name", kTypeString, 0, 8), Field("Wide", kTypeString, kSubtypeWideString, 4)},
                   key_test::kEnglishUS);
  // The last two arguments make the index non-unique and case-insensitive, so both records also
  // get a RecordID suffix.
  const TKeyLayout layout = table.Layout(table.Index({"Name", "Wide"}, {}, true, true));
  std::vector<std::uint8_t> lower = table.NewRecord();
  table.Set(lower, "Name", "ab\x82\x81"s);  // ab and full-width a
  table.Set(lower, "Wide", u"\u00E9t\u00E9"s);
  std::vector<std::uint8_t> upper = table.NewRecord();
  table.Set(upper, "Name", "AB\x82\x60"s);
  table.Set(upper, "Wide", u"\u00C9T\u00C9"s);
  // NewRecord is called without a RecordID both times. The two keys can only match if upper-casing
  // turns both records' text into identical bytes.
  EXPECT_EQ(BuildKey(layout, lower), BuildKey(layout, upper));
  // Upper-casing affects only the key, not the record.
  EXPECT_EQ(table.Get(lower, "Name"), TFieldValue("ab\x82\x81"s)) << "the record keeps its case";
}

// The default primary index of every table: unique on RecordID, so records follow their
// order of insertion, also past 255 where the little-endian stored bytes would not.
TEST_F(KeyBuilderTest, TheDefaultPrimaryIndexOrdersRecordsByRecordID) {
  const TKeyLayout layout = table_.Layout(DefaultPrimaryKeyDefinition());
  EXPECT_EQ(layout.KeySize(), 5u);
  std::vector<std::int32_t> recordIDs(300);
  std::iota(recordIDs.begin(), recordIDs.end(), 1);
  // The fixed seed makes the shuffle repeatable, and 300 IDs go past the one-byte range.
  std::shuffle(recordIDs.begin(), recordIDs.end(), std::mt19937(7));
  std::vector<TKey> keys;
  for (std::int32_t recordID : recordIDs) keys.push_back(BuildKey(layout, table_.NewRecord(recordID)));
  std::sort(keys.begin(), keys.end(),
            [&](const TKey& a, const TKey& b) { return CompareKeys(layout, a, b, layout.KeySize()) < 0; });
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // After sorting with CompareKeys, position i must hold the key of RecordID i + 1.
    ASSERT_EQ(BuildKey(layout, table_.NewRecord(static_cast<std::int32_t>(i + 1))), keys[i]) << "position " << i;
  }
}

TEST_F(KeyBuilderTest, BlobFieldsAndUnknownFieldsCannotBeKeyFields) {
  for (std::int16_t number : {std::int16_t{6}, std::int16_t{7}, std::int16_t{22}, std::int16_t{-3}}) {
    SCOPED_TRACE(number);
    const TIndexKeyDefinition definition{.indexName = "Bad", .fieldNumbers = {number}};
    // Each of these field numbers must be rejected while the layout is built, with
    // kErrInvalidIndexField.
    EXPECT_EQ(EngineErrorOf([&] { table_.Layout(definition); }), kErrInvalidIndexField);
  }
}

}  // namespace
}  // namespace kura
