/*
 * Checks TKeyLayout against tables built by the key_test helpers: the part sizes and key size it
 * works out, and the exact bytes of its lowest, highest and padded keys. Through BuildKey and
 * CompareKeys, it also checks that padded keys bound exactly the keys sharing a prefix. A final
 * test expects a locale that is not installed to be refused with kErrLocaleNotInstalled.
 */
#include "engine/storage/keys/key_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/keys/key_builder.h"
#include "engine/storage/keys/key_compare.h"
#include "engine/storage/keys/key_test_support.h"
#include "platform/text/collation_table.h"

namespace kura {
namespace {

using namespace std::string_literals;
using key_test::EngineErrorOf;
using key_test::Field;
using key_test::TTestTable;
using TKey = std::vector<std::uint8_t>;

std::vector<TFieldDescriptor> Fields() {
  // Count is a 4-byte Integer, Name a string of declared size 6 whose key part comes to 8 bytes,
  // and Amount a BCD with scale 2 whose part is 9.
  return {Field("Count", kTypeInteger), Field("Name", kTypeString, 0, 6), Field("Amount", kTypeBcd, 0, 0, 2)};
}

TEST(KeyLayoutTest, PartsTakeTheirWidthPlusANullByte) {
  TTestTable table(Fields());
  // The index is non-unique, so the key carries the 4-byte RecordID suffix after the 22 bytes of
  // parts.
  const TKeyLayout layout = table.Layout(table.Index({"Count", "Name", "Amount"}, {}, false));
  EXPECT_EQ(layout.PartialKeyLength(0), 0u);
  EXPECT_EQ(layout.PartialKeyLength(1), 5u);
  EXPECT_EQ(layout.PartialKeyLength(2), 5u + 8u);
  EXPECT_EQ(layout.PartialKeyLength(3), 5u + 8u + 9u) << "BCD keys are 8 bytes wide";
  EXPECT_EQ(layout.FieldPartsSize(), 22u);
  EXPECT_EQ(layout.KeySize(), 26u);
}

TEST(KeyLayoutTest, LowestAndHighestKeysFillEachPartByItsDirection) {
  // Name has declared size 2, so its part is 1 + 3 bytes here. The key is Count (3), Name (4) and
  // the suffix (4), 11 bytes in all.
  TTestTable table({Field("Count", kTypeSmallInt), Field("Name", kTypeString, 0, 2)}, key_test::kJapanese);
  const platform::TCollationTable& collation = platform::LocaleCollationTable(key_test::kJapanese);
  const std::uint8_t first = collation[0];
  const std::uint8_t last = collation[255];
  const TKeyLayout layout = table.Layout(table.Index({"Count", "Name"}, {false, true}, false));
  // Count ascends, so its lowest part is null (0) with zero fill. Name descends, so its lowest
  // part is not null (1), filled with the collation's highest character. The suffix is 0 in both
  // cases.
  EXPECT_EQ(layout.LowestKey(), (TKey{0, 0, 0, 1, last, last, last, 0, 0, 0, 0}));
  EXPECT_EQ(layout.HighestKey(), (TKey{1, 0xFF, 0xFF, 0, first, first, first, 0xFF, 0xFF, 0xFF, 0xFF}));
  TKey key(layout.KeySize(), 0x55);
  // Padding from 2 keeps Count's null byte and first value byte and zeroes the rest of Count. It
  // fills all of Name, including its null byte, with the highest character.
  layout.PadLowKey(key, 2);
  EXPECT_EQ(key, (TKey{0x55, 0x55, 0, last, last, last, last, 0, 0, 0, 0}));
  // From 5, only the last two bytes of Name take the descending high fill, the collation's lowest
  // character, and the suffix becomes 255.
  layout.PadHighKey(key, 5);
  EXPECT_EQ(key, (TKey{0x55, 0x55, 0, last, last, first, first, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// For layouts of every kind: the lowest key is below and the highest above every record's
// key, and padding a record's key after its first part bounds exactly the keys that share
// that part.
TEST(KeyLayoutTest, PaddedKeysBoundTheKeysThatShareTheirLeadingParts) {
  struct TCase {
    std::string label;
    std::uint32_t localeId;
    std::vector<bool> descending;
    bool unique;
  };
  const TCase cases[] = {
      {"ascending, no locale", 0, {false, false, false}, true},
      {"mixed, no locale, non-unique", 0, {true, false, true}, false},
      {"text first and descending, under a locale", key_test::kEnglishUS, {false, true, false}, false},
      {"all descending, under a locale", key_test::kJapanese, {true, true, true}, false},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    TTestTable table(Fields(), testCase.localeId);
    const TKeyLayout layout = table.Layout(table.Index({"Name", "Count", "Amount"}, testCase.descending, testCase.unique));
    // A fixed seed keeps each case's records the same on every run.
    std::mt19937 random(11);
    const auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    const std::string names[] = {"", "a", "ab", "abc", "B", "zz"};
    std::vector<TKey> keys;
    std::vector<std::string> leadingNames;
    for (std::int32_t recordID = 1; recordID <= 120; ++recordID) {
      std::vector<std::uint8_t> record = table.NewRecord(recordID);
      leadingNames.push_back(names[pick(std::size(names))]);
      table.Set(record, "Name", leadingNames.back());
      // About a quarter of the Counts are null; the rest range over -2 to 2.
      table.Set(record, "Count", pick(4) == 0 ? TFieldValue{} : TFieldValue(std::int64_t(pick(5)) - 2));
      // Amounts run from -15000 to 15000 in steps of 5000.
      table.Set(record, "Amount", TBcdValue{static_cast<std::int64_t>(pick(7)) * 5000 - 15000});
      keys.push_back(BuildKey(layout, record));
    }
    const std::size_t size = layout.KeySize();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The comparisons are strict: the bounds must differ from every built key, including the
      // null and empty-name ones.
      EXPECT_LT(CompareKeys(layout, layout.LowestKey(), keys[i], size), 0);
      EXPECT_GT(CompareKeys(layout, layout.HighestKey(), keys[i], size), 0);
      TKey low = keys[i];
      TKey high = keys[i];
      // Padding after the Name part alone must bound exactly the keys with the same Name, whatever
      // their Count, Amount and suffix.
      layout.PadLowKey(low, layout.PartialKeyLength(1));
      layout.PadHighKey(high, layout.PartialKeyLength(1));
      for (std::size_t j = 0; j < keys.size(); ++j) {
        const bool inside = CompareKeys(layout, low, keys[j], size) <= 0 && CompareKeys(layout, keys[j], high, size) <= 0;
        ASSERT_EQ(inside, leadingNames[j] == leadingNames[i]) << leadingNames[i] << " and " << leadingNames[j];
      }
    }
  }
}

TEST(KeyLayoutTest, PaddingInsideATextBoundsTheTextsWithThatPrefix) {
  TTestTable table(Fields());
  const TKeyLayout layout = table.Layout(table.Index({"Name", "Count"}));
  const auto key = [&](const std::string& name, std::int64_t count) {
    std::vector<std::uint8_t> record = table.NewRecord();
    table.Set(record, "Name", name);
    table.Set(record, "Count", count);
    return BuildKey(layout, record);
  };
  // Position 3 lies after the null byte and the two characters of ab, so both bounds must cover
  // every name starting with ab.
  TKey low = key("ab", 0);
  TKey high = low;
  layout.PadLowKey(low, 3);  // after the null byte and "ab"
  layout.PadHighKey(high, 3);
  // ab~~~~ fills all six characters. Keys with Count -5 are checked against the low bound, and
  // keys with Count 5 against the high bound.
  for (const std::string& name : {"ab"s, "abc"s, "ab~~~~"s}) {
    EXPECT_LE(CompareKeys(layout, low, key(name, -5), layout.KeySize()), 0) << name;
    EXPECT_GE(CompareKeys(layout, high, key(name, 5), layout.KeySize()), 0) << name;
  }
  // Names just outside the prefix, aa~ below and ac above, fall outside the bounds whatever their
  // Count.
  EXPECT_GT(CompareKeys(layout, low, key("aa~", 9), layout.KeySize()), 0);
  EXPECT_LT(CompareKeys(layout, high, key("ac", -9), layout.KeySize()), 0);
}

TEST(KeyLayoutTest, ALocaleThatIsNotInstalledIsRefused) {
  TTestTable table(Fields());
  EXPECT_EQ(EngineErrorOf([&] { TKeyLayout(table.Fields().Fields(), table.Index({"Name"}), 0x7FFF0, table.Errors(), "T"); }),
            kErrLocaleNotInstalled);
}

}  // namespace
}  // namespace kura
