/*
 * Tests that CompareKeys orders keys from BuildKey like their values, and tests
 * CompareTextIndexKeys on hand-built keys. CompareValues gives the expected order of two field
 * values. TRandomValues and KeyFieldValues make seeded random values for each key-capable field of
 * the every-type table. ExpectKeysOrderedLikeValues compares every pair of built keys against the
 * value order. Further tests cover float signs, null placement, mixed part directions with the
 * RecordID suffix, locale collation, case-insensitive keys, partial lengths and full-text keys.
 */
#include "engine/storage/keys/key_compare.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_format_test_support.h"
#include "engine/storage/keys/key_builder.h"
#include "engine/storage/keys/key_test_support.h"
#include "platform/text/collation.h"

namespace kura {
namespace {

using namespace std::string_literals;
using key_test::Field;
using key_test::TTestTable;
using TKey = std::vector<std::uint8_t>;

// The order keys must have: null first, then the values' own order (texts byte by byte
// or code unit by code unit).
int CompareValues(const TFieldValue& a, const TFieldValue& b) {
  // A null ranks below any value. With a null and a present value this gives 0 - 1 = -1, and two
  // nulls give 0.
  if (IsNullValue(a) || IsNullValue(b)) return int{!IsNullValue(a)} - int{!IsNullValue(b)};
  return std::visit(
      [&](const auto& value) -> int {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, TBlobRef>) {
          throw std::logic_error("BLOB fields are no key fields");
        } else {
          // std::get<T>(b) needs both values to be the same kind, which holds because both come
          // from the same field. Doubles compare with partial ordering, so -0.0 and 0.0 are equal,
          // as their keys are.
          const auto order = value <=> std::get<T>(b);
          return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
      },
      a);
}

class TRandomValues {
 public:
  explicit TRandomValues(std::uint32_t seed) : random_(seed) {}

  template <typename T>
  T Integer() {
    // Draws evenly over the whole range of T, so extreme values like INT32_MIN come up.
    return std::uniform_int_distribution<T>(std::numeric_limits<T>::min(), std::numeric_limits<T>::max())(random_);
  }

  double Double() {
    static const double kSpecial[] = {0.0, -0.0, 1.0, -1.0, std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                                      -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::lowest()};
    // One third of draws each come from the edge cases, from moderate values, and from arbitrary
    // bit patterns.
    switch (Below(3)) {
      case 0:
        return kSpecial[Below(std::size(kSpecial))];
      case 1:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(random_);
      default: {
        double value = 0;
        do value = std::bit_cast<double>(Integer<std::uint64_t>());
        while (std::isnan(value));
        return value;
      }
    }
  }

  // Single-byte characters, blanks and double-byte characters (あ, 日, ａ) of cp932.
  std::string Text(std::size_t maxCharacters) {
    static const std::string kCharacters[] = {"a", "b", "B", "z", " ", "~", "\xB1", "\x82\xA0", "\x93\xFA", "\x82\x81"};
    std::string text;
    // The length is drawn from 0 to maxCharacters, so empty text is possible. Two-byte characters
    // can make the text longer in bytes than in characters.
    for (std::size_t n = Below(maxCharacters + 1); n > 0; --n) text += kCharacters[Below(std::size(kCharacters))];
    return text;
  }

  std::u16string WideText(std::size_t maxUnits) {
    static const std::u16string kCharacters[] = {u" ", u"a", u"A", u"\u00E9", u"\u65E5", u"\uFF5A", u"\U0001F600"};
    std::u16string text;
    // n counts picks, not units. The last entry is two UTF-16 units, so WideText(12) can return up
    // to 24 units.
    for (std::size_t n = Below(maxUnits + 1); n > 0; --n) text += kCharacters[Below(std::size(kCharacters))];
    return text;
  }

  TBytes Bytes(std::size_t maxSize) {
    TBytes bytes(Below(maxSize + 1));
    for (std::uint8_t& byte : bytes) byte = Integer<std::uint8_t>();
    return bytes;
  }

  // Returns a value from 0 to bound - 1. `bound` must be at least 1.
  std::size_t Below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }

 private:
  std::mt19937_64 random_;
};

// A random value for each field of the every-type table that can be a key field.
const std::map<std::string_view, std::function<TFieldValue(TRandomValues&)>>& KeyFieldValues() {
  // Each generator's range fits its field: int16 for Small, uint16 for Unsigned, and byte strings
  // up to the field's size.
  static const std::map<std::string_view, std::function<TFieldValue(TRandomValues&)>> values = {
      {"Name", [](TRandomValues& r) { return r.Text(24); }},
      {"Code", [](TRandomValues& r) { return r.Text(6); }},
      {"Wide", [](TRandomValues& r) { return r.WideText(12); }},
      {"Day", [](TRandomValues& r) { return TDateValue{r.Integer<std::int32_t>()}; }},
      {"Flag", [](TRandomValues& r) { return r.Below(2) == 1; }},
      {"Small", [](TRandomValues& r) { return std::int64_t{r.Integer<std::int16_t>()}; }},
      {"Count", [](TRandomValues& r) { return std::int64_t{r.Integer<std::int32_t>()}; }},
      {"Serial", [](TRandomValues& r) { return std::int64_t{r.Integer<std::int32_t>()}; }},
      {"Ratio", [](TRandomValues& r) { return r.Double(); }},
      {"Price", [](TRandomValues& r) { return r.Double(); }},
      {"Amount", [](TRandomValues& r) { return TBcdValue{r.Integer<std::int64_t>()}; }},
      {"Raw", [](TRandomValues& r) { return r.Bytes(4); }},
      {"Clock", [](TRandomValues& r) { return TTimeValue{r.Integer<std::int32_t>()}; }},
      {"Stamp", [](TRandomValues& r) { return TTimestampValue{r.Double()}; }},
      {"Unsigned", [](TRandomValues& r) { return std::int64_t{r.Integer<std::uint16_t>()}; }},
      {"Varying", [](TRandomValues& r) { return r.Bytes(7); }},
      {"Big", [](TRandomValues& r) { return r.Integer<std::int64_t>(); }},
  };
  return values;
}

struct TKeyedValue {
  // The value is read back from the record, so it reflects the stored form, such as truncated
  // text, rather than the generated one.
  TFieldValue value;  // as the record holds it
  TKey key;
};

void ExpectKeysOrderedLikeValues(const TKeyLayout& layout, const std::vector<TKeyedValue>& keyed, bool descending,
                                 const std::function<int(const TFieldValue&, const TFieldValue&)>& compareValues) {
  for (const TKeyedValue& a : keyed) {
    for (const TKeyedValue& b : keyed) {
      // Every ordered pair is checked, including each key against itself, which must give 0.
      // Descending negates the expected order.
      const int expected = descending ? -compareValues(a.value, b.value) : compareValues(a.value, b.value);
      ASSERT_EQ(CompareKeys(layout, a.key, b.key, layout.KeySize()), expected)
          << "values of kinds " << a.value.index() << " and " << b.value.index();
    }
  }
}

TEST(KeyCompareTest, FloatsOrderBySignAndNullsComeFirstAscendingAndLastDescending) {
  TTestTable table({Field("Ratio", kTypeFloat), Field("Count", kTypeInteger)});
  const auto keysOf = [&](std::string_view field, bool descending, const std::vector<TFieldValue>& values) {
    const TKeyLayout layout = table.Layout(table.Index({field}, {descending}));
    std::vector<TKey> keys;
    for (const TFieldValue& value : values) {
      std::vector<std::uint8_t> record = table.NewRecord();
      table.Set(record, field, value);
      keys.push_back(BuildKey(layout, record));
    }
    return std::pair(layout, keys);
  };
  // -0.5, 0.0 and 0.5 must come out in this order across the sign change of the float encoding.
  const auto [floats, floatKeys] = keysOf("Ratio", false, {-0.5, 0.0, 0.5});
  EXPECT_EQ(CompareKeys(floats, floatKeys[0], floatKeys[1], floats.KeySize()), -1);
  EXPECT_EQ(CompareKeys(floats, floatKeys[1], floatKeys[2], floats.KeySize()), -1);
  const std::vector<TFieldValue> counts{TFieldValue{}, std::int64_t{std::numeric_limits<std::int32_t>::min()}};
  const auto [ascending, ascendingKeys] = keysOf("Count", false, counts);
  // Ascending, the null byte 0 puts the null before even INT32_MIN.
  EXPECT_EQ(CompareKeys(ascending, ascendingKeys[0], ascendingKeys[1], ascending.KeySize()), -1);
  const auto [descending, descendingKeys] = keysOf("Count", true, counts);
  // Descending negates the whole part, null byte included, so the null comes after.
  EXPECT_EQ(CompareKeys(descending, descendingKeys[0], descendingKeys[1], descending.KeySize()), 1);
}

TEST(KeyCompareTest, KeysOrderLikeTheirValuesForEveryKeyTypeAscendingAndDescending) {
  TTestTable table(format_test::EveryTypeDefinitions());
  TRandomValues random(2024);
  const auto randomRecord = [&](std::string_view field, bool allowNull) {
    // Each record gets a random RecordID and RecordHash, so those two fields are random even
    // though they have no generator.
    std::vector<std::uint8_t> record = table.NewRecord(random.Integer<std::int32_t>());
    TMd5Digest hash{};
    for (std::uint8_t& byte : hash) byte = random.Integer<std::uint8_t>();
    SetRecordHash(record, hash);
    if (KeyFieldValues().contains(field)) {
      // One record in eight is null.
      const bool null = allowNull && random.Below(8) == 0;
      table.Set(record, field, null ? TFieldValue{} : KeyFieldValues().at(field)(random));
    }
    return record;
  };
  // RecordID and RecordHash are added by hand because KeyFieldValues has no generators for them.
  std::vector<std::string_view> fields{"RecordID", "RecordHash"};
  for (const auto& entry : KeyFieldValues()) fields.push_back(entry.first);
  for (std::string_view field : fields) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(std::string(field) + (descending ? " descending" : " ascending"));
      const TKeyLayout layout = table.Layout(table.Index({field}, {descending}));
      std::vector<TKeyedValue> keyed;
      for (int i = 0; i < 48; ++i) {
        const std::vector<std::uint8_t> record = randomRecord(field, true);
        keyed.push_back({table.Get(record, field), BuildKey(layout, record)});
      }
      ExpectKeysOrderedLikeValues(layout, keyed, descending, CompareValues);
    }
  }
}

TEST(KeyCompareTest, EachPartHasItsOwnDirectionAndTheRecordIDSuffixComesLastAscending) {
  TTestTable table({Field("Small", kTypeSmallInt), Field("Name", kTypeString, 0, 4), Field("Ratio", kTypeFloat)});
  const TKeyLayout layout = table.Layout(table.Index({"Small", "Name", "Ratio"}, {false, true, false}, false));
  TRandomValues random(99);
  struct TRow {
    std::int64_t small;
    std::string name;
    double ratio;
    std::int32_t recordID;
    TKey key;
  };
  std::vector<TRow> rows;
  for (std::int32_t recordID = 1; recordID <= 200; ++recordID) {
    // The narrow ranges (-1 to 1, "a" or "b", 0 to 2) make many rows tie on all three fields, so
    // the RecordID suffix is exercised.
    TRow row{static_cast<std::int64_t>(random.Below(3)) - 1, random.Below(2) == 0 ? "a" : "b",
             static_cast<double>(random.Below(3)), recordID, {}};
    std::vector<std::uint8_t> record = table.NewRecord(recordID);
    table.Set(record, "Small", row.small);
    table.Set(record, "Name", row.name);
    table.Set(record, "Ratio", row.ratio);
    row.key = BuildKey(layout, record);
    rows.push_back(row);
  }
  for (const TRow& a : rows) {
    for (const TRow& b : rows) {
      // Swapping a.name and b.name makes Name descending inside the tuple comparison. RecordID
      // comes last and ascending, the same as the key suffix.
      const auto expected = std::tie(a.small, b.name, a.ratio, a.recordID) <=> std::tie(b.small, a.name, b.ratio, b.recordID);
      ASSERT_EQ(CompareKeys(layout, a.key, b.key, layout.KeySize()), expected < 0 ? -1 : (expected > 0 ? 1 : 0));
    }
  }
}

TEST(KeyCompareTest, TextPartsFollowTheLocalesCollation) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    TTestTable table({Field("Name", kTypeString, 0, 12)}, key_test::kEnglishUS);
    const TKeyLayout layout = table.Layout(table.Index({"Name"}, {descending}));
    const platform::TLocaleCollator& collator = platform::LocaleCollator(key_test::kEnglishUS);
    TRandomValues random(5);
    std::vector<TKeyedValue> keyed;
    for (int i = 0; i < 64; ++i) {
      std::vector<std::uint8_t> record = table.NewRecord();
      // One record in ten is null, and text is limited to 8 characters to fit the 12-byte field.
      table.Set(record, "Name", random.Below(10) == 0 ? TFieldValue{} : TFieldValue(random.Text(8)));
      keyed.push_back({table.Get(record, "Name"), BuildKey(layout, record)});
    }
    ExpectKeysOrderedLikeValues(layout, keyed, descending, [&](const TFieldValue& a, const TFieldValue& b) {
      // Nulls use the plain null-first order. Present text uses the same collator that the
      // layout's table locale provides.
      if (IsNullValue(a) || IsNullValue(b)) return CompareValues(a, b);
      return collator.Compare(std::get<std::string>(a), std::get<std::string>(b));
    });
  }
}

struct TTwoTexts {
  TKey first;
  TKey second;
};

// One record buffer is reused. RecordIDs 1 and 2 give the two keys different suffixes on
// non-unique indexes.
TTwoTexts KeysOf(TTestTable& table, const TKeyLayout& layout, const std::string& first, const std::string& second) {
  std::vector<std::uint8_t> record = table.NewRecord(1);
  table.Set(record, "Name", first);
  TTwoTexts keys{BuildKey(layout, record), {}};
  SetRecordID(record, 2);
  table.Set(record, "Name", second);
  keys.second = BuildKey(layout, record);
  return keys;
}

TEST(KeyCompareTest, LowerCaseASortsBeforeUpperCaseBOnlyUnderALocale) {
  struct TCase {
    std::string label;
    std::uint32_t localeId;
    int expected;
  };
  // Under the locale, "a" sorts before "B". Without a locale the bytes 0x61 and 0x42 decide, and
  // "a" sorts after.
  const TCase cases[] = {{"Latin-script locale", key_test::kEnglishUS, -1}, {"no locale: bytes 61 and 42", 0, 1}};
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    TTestTable table({Field("Name", kTypeString, 0, 10)}, testCase.localeId);
    const TKeyLayout layout = table.Layout(table.Index({"Name"}));
    const TTwoTexts keys = KeysOf(table, layout, "a", "B");
    EXPECT_EQ(CompareKeys(layout, keys.first, keys.second, layout.KeySize()), testCase.expected);
  }
}

TEST(KeyCompareTest, CaseInsensitiveKeysAreEqualBeforeTheRecordIDSuffix) {
  for (std::uint32_t localeId : {std::uint32_t{0}, key_test::kEnglishUS, key_test::kJapanese}) {
    SCOPED_TRACE(localeId);
    TTestTable table({Field("Name", kTypeString, 0, 10)}, localeId);
    const TKeyLayout insensitive = table.Layout(table.Index({"Name"}, {}, false, true));
    const TTwoTexts keys = KeysOf(table, insensitive, "abc", "ABC");
    // FieldPartsSize stops before the suffix, so only the upper-cased text is compared.
    EXPECT_EQ(CompareKeys(insensitive, keys.first, keys.second, insensitive.FieldPartsSize()), 0);
    EXPECT_EQ(CompareKeys(insensitive, keys.first, keys.second, insensitive.KeySize()), -1) << "RecordID 1 before 2";
    const TKeyLayout sensitive = table.Layout(table.Index({"Name"}, {}, false, false));
    const TTwoTexts sensitiveKeys = KeysOf(table, sensitive, "abc", "ABC");
    // Without case folding, "abc" and "ABC" must differ in the field part under each locale,
    // including no locale at all.
    EXPECT_NE(CompareKeys(sensitive, sensitiveKeys.first, sensitiveKeys.second, sensitive.FieldPartsSize()), 0);
  }
}

TEST(KeyCompareTest, PartialLengthsCompareOnlyTheLeadingBytes) {
  for (std::uint32_t localeId : {std::uint32_t{0}, key_test::kEnglishUS}) {
    SCOPED_TRACE(localeId);
    TTestTable table({Field("Name", kTypeString, 0, 6), Field("Count", kTypeInteger)}, localeId);
    const TKeyLayout layout = table.Layout(table.Index({"Name", "Count"}, {true, false}));
    const auto key = [&](const std::string& name, std::int64_t count) {
      std::vector<std::uint8_t> record = table.NewRecord();
      table.Set(record, "Name", name);
      table.Set(record, "Count", count);
      return BuildKey(layout, record);
    };
    // PartialKeyLength(1) covers only the Name part, so different Counts still compare equal.
    EXPECT_EQ(CompareKeys(layout, key("abc", 1), key("abc", 2), layout.PartialKeyLength(1)), 0);
    EXPECT_EQ(CompareKeys(layout, key("abc", 1), key("abc", 2), layout.KeySize()), -1);
    // The null byte and two characters of the text.
    EXPECT_EQ(CompareKeys(layout, key("abc", 1), key("abd", 1), 3), 0);
    // At 4 bytes the 'c' and 'd' are included. Name is descending, so "abc" sorts after "abd".
    EXPECT_EQ(CompareKeys(layout, key("abc", 1), key("abd", 1), 4), 1) << "descending";
    // A 3-byte key cannot supply 4 bytes, so the call throws before comparing.
    EXPECT_THROW(CompareKeys(layout, key("abc", 1), TKey(3), 4), std::invalid_argument);
  }
}

TEST(KeyCompareTest, FullTextKeysCompareHeadWordAndTail) {
  const auto key = [](std::uint8_t head, const std::string& word, std::uint8_t tail) {
    // The head value goes in the last head byte, the word right after the head, and the tail value
    // in the final byte of the 68-byte key.
    TKey bytes(kTextIndexKeyHeadSize + kTextIndexKeyWordSize + kTextIndexKeyTailSize, 0);
    bytes[2] = head;
    std::copy(word.begin(), word.end(), bytes.begin() + kTextIndexKeyHeadSize);
    bytes.back() = tail;
    return bytes;
  };
  const platform::TLocaleCollator* english = &platform::LocaleCollator(key_test::kEnglishUS);
  const std::size_t length = key(0, "", 0).size();
  EXPECT_EQ(CompareTextIndexKeys(english, key(1, "a", 0), key(2, "a", 0), length), -1);
  EXPECT_EQ(CompareTextIndexKeys(english, key(1, "a", 0), key(1, "B", 0), length), -1);
  EXPECT_EQ(CompareTextIndexKeys(nullptr, key(1, "a", 0), key(1, "B", 0), length), 1);
  EXPECT_EQ(CompareTextIndexKeys(english, key(1, "a", 9), key(1, "a", 3), length), 1);
  // A length one byte short leaves out the byte holding the tail value, so the keys compare equal.
  EXPECT_EQ(CompareTextIndexKeys(english, key(1, "a", 9), key(1, "a", 3), length - 1), 0);
}

}  // namespace
}  // namespace kura
