/*
 * Tests the index option parsers on a laid-out table of three fields, one of them with a cp932
 * name. The expected key numbers show the fields are numbered 1 to 3 in order. The tests cover
 * accepted syntax, name conversion and malformed values.
 */
#include "tools/kura/index_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_test_support.h"
#include "tools/kura/command.h"

namespace kura::tool {
namespace {

const std::vector<TFieldDescriptor> kFields = index_test::LaidOut({
    {.name = "Name", .type = kTypeString, .declaredSize = 20},
    {.name = "Age", .type = kTypeInteger},
    {.name = "\x96\xbc\x91\x4f", .type = kTypeString, .declaredSize = 10},  // 名前
});

// Copies the key field numbers into a vector so they compare with EXPECT_EQ.
std::vector<std::int16_t> Numbers(const TIndexDescriptor& descriptor) {
  return {descriptor.KeyFieldNumbers().begin(), descriptor.KeyFieldNumbers().end()};
}

TEST(IndexOptionsTest, PrimaryIndexesTakeFieldsDirectionsAndModifiers) {
  const TIndexDescriptor plain = ParsePrimaryIndexOption("Name", kFields);
  EXPECT_EQ(Numbers(plain), (std::vector<std::int16_t>{1}));
  EXPECT_TRUE(plain.unique);
  EXPECT_EQ(plain.name, "");
  EXPECT_EQ(plain.Compression(), TIndexCompression::icNone);

  // Mixed letter case and blanks around names are accepted, and RecordID is found as well, with
  // number -1.
  const TIndexDescriptor full = ParsePrimaryIndexOption("age/DESC, name ,RecordID:nocase:compress=Full", kFields);
  EXPECT_EQ(Numbers(full), (std::vector<std::int16_t>{2, 1, -1}));
  EXPECT_TRUE(full.fieldDescending[0]);
  EXPECT_FALSE(full.fieldDescending[1]);
  // The whole-index descending flag is expected to be set along with the per-field flags.
  EXPECT_TRUE(full.descending);
  EXPECT_TRUE(full.caseInsensitive);
  EXPECT_EQ(full.Compression(), TIndexCompression::icFull);
}

TEST(IndexOptionsTest, SecondaryIndexesAreNamedAndMayBeUnique) {
  const TIndexDescriptor byName = ParseSecondaryIndexOption("ByName:Name,Age/desc:unique:compress=trailbyte", kFields);
  EXPECT_EQ(byName.name, "ByName");
  EXPECT_EQ(Numbers(byName), (std::vector<std::int16_t>{1, 2}));
  EXPECT_TRUE(byName.unique);
  EXPECT_FALSE(byName.caseInsensitive);
  EXPECT_EQ(byName.Compression(), TIndexCompression::icTrailingByte);
  // Names are UTF-8 on the command line, cp932 in the engine.
  const TIndexDescriptor japanese = ParseSecondaryIndexOption("索引:名前:compress=dupbyte", kFields);
  EXPECT_EQ(japanese.name, "\x8d\xf5\x88\xf8");
  EXPECT_EQ(Numbers(japanese), (std::vector<std::int16_t>{3}));
  EXPECT_FALSE(japanese.unique);
  EXPECT_EQ(IndexCompressionName(japanese.Compression()), "dupbyte");
}

TEST(IndexOptionsTest, MalformedValuesAreUsageErrors) {
  // Primary cases: empty and unknown field names, a bad direction, a doubled /desc, a trailing
  // comma, unique on a primary index, a repeated modifier, an unknown compression and an unknown
  // modifier.
  for (const char* value : {"", "Missing", "Name/up", "Name/desc/desc", "Name,", "Name:unique", "Name:nocase:nocase",
                            "Name:compress=zip", "Name:sorted"}) {
    EXPECT_THROW(ParsePrimaryIndexOption(value, kFields), EUsageError) << value;
  }
  // Secondary cases: no field part, an empty name, an empty field list, a repeated unique and an
  // unknown field.
  for (const char* value : {"ByName", ":Name", "ByName:", "ByName:Name:unique:unique", "ByName:Nobody"}) {
    EXPECT_THROW(ParseSecondaryIndexOption(value, kFields), EUsageError) << value;
  }
}

}  // namespace
}  // namespace kura::tool
