/*
 * Tests the record layout, the slot-position arithmetic, the free chain, the record hash and the
 * prefix accessors against byte values worked out by hand. The layout and hash tests use the
 * every-type definitions from the format test support, which also holds the expected sizes and
 * offsets. The free-chain tests build a table image with one Integer field and eight records,
 * delete and reuse slots, and compare the whole file to an image assembled byte by byte.
 */
#include "engine/storage/formats/record_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/common/md5.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/table_format_test_support.h"

namespace kura {
namespace {

using format_test::EveryTypeDefinitions;
using format_test::EveryTypeFields;
using format_test::TExpectedBytes;

// Sets only the name, type and declared size; the offset and every other member keep their
// defaults, so a computed field's offset stays 0.
TFieldDescriptor Field(std::string name, std::uint8_t type, std::uint16_t declaredSize = 0) {
  return TFieldDescriptor{.name = std::move(name), .type = type, .declaredSize = declaredSize};
}

TEST(RecordLayoutTest, EveryFieldTypeTakesItsPhysicalSizeAfterAPresenceByte) {
  std::vector<TFieldDescriptor> fields = EveryTypeDefinitions();
  // LayoutRecord writes physicalSize, offset and physicalScale into the vector itself, so the loop
  // below checks the descriptors directly.
  const TRecordLayout layout = LayoutRecord(fields);
  EXPECT_EQ(layout.recordSize, format_test::kEveryTypeRecordSize);
  EXPECT_EQ(layout.blobFieldCount, format_test::kEveryTypeBlobFieldCount);
  ASSERT_EQ(fields.size(), EveryTypeFields().size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].name);
    EXPECT_EQ(fields[i].physicalSize, EveryTypeFields()[i].physicalSize);
    EXPECT_EQ(fields[i].offset, EveryTypeFields()[i].offset);
    EXPECT_EQ(fields[i].physicalScale, EveryTypeFields()[i].scale);
  }
}

TEST(RecordLayoutTest, RecordSizesRoundUpToMultiplesOfEight) {
  struct TCase {
    std::string label;
    std::vector<TFieldDescriptor> fields;
    std::uint32_t recordSize;
    std::vector<std::uint16_t> offsets;
  };
  TFieldDescriptor computed = Field("Sum", 6);
  computed.computed = true;
  // The String(20) slot takes 22 bytes including its presence byte, so the Integer after it starts
  // at 47 and its slot ends at 52, which rounds to 56. The computed column keeps offset 0 and C
  // takes 30.
  const std::vector<TCase> cases = {
      {"one Integer", {Field("A", 6)}, 32, {25}},
      {"String(20) occupies 22 bytes", {Field("S", 1, 20), Field("A", 6)}, 56, {25, 47}},
      {"exact multiple of 8, no padding", {Field("A", 6), Field("B", 6), Field("C", 6)}, 40, {25, 30, 35}},
      {"one byte more adds 7", {Field("A", 6), Field("B", 6), Field("C", 9, 5)}, 48, {25, 30, 35}},
      {"a computed column has no slot", {Field("A", 6), computed, Field("C", 6)}, 40, {25, 0, 30}},
  };
  // Each case is copied because cases is const and LayoutRecord writes into the descriptors.
  for (TCase testCase : cases) {
    SCOPED_TRACE(testCase.label);
    EXPECT_EQ(LayoutRecord(testCase.fields).recordSize, testCase.recordSize);
    for (std::size_t i = 0; i < testCase.offsets.size(); ++i) EXPECT_EQ(testCase.fields[i].offset, testCase.offsets[i]);
  }
}

TEST(RecordLayoutTest, RecordsTooLargeOrWithTooManyBlobsAreReported) {
  // 25 + 128 × 514 = 65817, which rounds up to 65824 and lies above kMaxRecordSize; LayoutRecord
  // still reports it and leaves the refusal to the creation checks.
  std::vector<TFieldDescriptor> wide(128, Field("S", 1, 512));
  EXPECT_EQ(LayoutRecord(wide).recordSize, 65824u);  // 25 + 128 x 514, rounded up
  // 129 BLOBs, one more than kMaxBlobFieldCount, are still counted in full.
  std::vector<TFieldDescriptor> blobs(129, Field("B", 3));
  EXPECT_EQ(LayoutRecord(blobs).blobFieldCount, 129);
}

TEST(RecordLayoutTest, SlotsFollowTheDescriptors) {
  EXPECT_EQ(RecordAreaOffset(1), 1280u);
  // With 21 fields the record area begins at 16640, where slot 1 starts; slot 3 of 32-byte records
  // after one field lies at 1280 + 2 × 32.
  EXPECT_EQ(RecordSlotPosition(1, 21, 256), 16640u);
  EXPECT_EQ(RecordSlotPosition(3, 1, 32), 1344u);
  // 8 slots of 32 bytes after 1280 give 1536; 0 slots of a two-field table leave only the header
  // and two descriptors, 2048 bytes.
  EXPECT_EQ(DataFileLength(8, 1, 32), 1536u);
  EXPECT_EQ(DataFileLength(0, 2, 40), 2048u);
}

// One Integer field "Value"; records 1 to 8 hold RecordID n and the value n x 10.
class FreeChainTest : public ::testing::Test {
 protected:
  // One descriptor puts the record area at 1280, and one Integer makes 32-byte records.
  static constexpr std::size_t kRecordArea = 1280;
  static constexpr std::size_t kRecordSize = 32;
  static constexpr double kLastUpdated = 40179.5;  // 2010-01-01 12:00

  void SetUp() override {
    image_ = format_test::NewTableImage({TFieldDescriptor{.number = 1, .name = "Value", .type = kTypeInteger}});
    image_.header.lastUpdated = kLastUpdated;
    for (std::uint32_t expectedSlot = 1; expectedSlot <= 8; ++expectedSlot) {
      // The chain is empty, so each insert must get the next slot in turn; ClaimRecordSlot reads
      // the new, zeroed bytes before they are filled.
      ASSERT_EQ(SlotForNewRecord(image_.header), expectedSlot);
      std::vector<std::uint8_t> slot(kRecordSize);
      ClaimRecordSlot(image_.header, slot);
      image_.header.lastRecordID = NextCounterValue(image_.header.lastRecordID);
      SetRecordID(slot, static_cast<std::int32_t>(image_.header.lastRecordID));
      // Byte 25 is the Value field's presence byte and byte 26 the low byte of its little-endian
      // value.
      slot[25] = 1;
      slot[26] = static_cast<std::uint8_t>(expectedSlot * 10);
      // The hash is set last, over the finished user part.
      SetRecordHash(slot, ComputeRecordHash(slot, image_.fields));
      image_.slots.push_back(slot);
    }
  }

  // Slot numbers start at 1 and the vector at 0.
  void Delete(std::uint32_t slot) { ReleaseRecordSlot(image_.header, slot, image_.slots[slot - 1]); }

  format_test::TTableImage image_;
};

TEST_F(FreeChainTest, DeletedSlotsChainFromTheHeaderAndAreReusedLastDeletedFirst) {
  // Deleting 3 and then 7 leaves 7 at the head linked to 3, and lowers the record count from 8 to
  // 6.
  Delete(3);
  Delete(7);

  TExpectedBytes expected(kRecordArea + 8 * kRecordSize);
  expected.PutUnsigned(8, 6, 1);
  expected.PutBytes(9, Md5("KWQZRX_SIG"));
  expected.PutUnsigned(25, 7, 4);  // free-chain head
  expected.PutUnsigned(29, 9, 4);  // next slot
  expected.PutUnsigned(33, 8, 4);  // last RecordID
  expected.PutUnsigned(41, 6, 4);  // record count
  expected.PutUnsigned(45, 32, 2);
  expected.PutUnsigned(47, 1, 2);
  expected.PutUnsigned(51, 512, 4);
  expected.PutUnsigned(59, 1024, 4);
  expected.PutDouble(63, kLastUpdated - 693594.0);
  expected.PutBytes(512, format_test::ExpectedDescriptorBytes(1, {"Value", 6, 0, 0, 0, 4, 25}));
  for (std::uint32_t n = 1; n <= 8; ++n) {
    const std::size_t base = kRecordArea + (n - 1) * kRecordSize;
    expected.PutUnsigned(base + 5, n, 4);
    expected.PutUnsigned(base + 25, 1, 1);
    expected.PutUnsigned(base + 26, n * 10, 4);
    // The expected hash covers bytes 25 to 31 after the value is placed; with no BLOB or hidden
    // field, that is ComputeRecordHash's fast path.
    expected.PutBytes(base + 9, Md5(std::span<const std::uint8_t>(expected.Range(base + 25, 7))));
  }
  expected.PutUnsigned(kRecordArea + 2 * kRecordSize, 1, 1);  // slot 3: deleted, end of the chain
  expected.PutUnsigned(kRecordArea + 6 * kRecordSize, 1, 1);  // slot 7: deleted,
  expected.PutUnsigned(kRecordArea + 6 * kRecordSize + 1, 3, 4);  // linked to slot 3
  EXPECT_EQ(image_.FileBytes(), expected.Bytes());

  ASSERT_EQ(SlotForNewRecord(image_.header), 7u);
  // Claiming slot 7 reads its link, so the head moves to 3 while nextSlot stays 9 and the count
  // returns to 7.
  ClaimRecordSlot(image_.header, image_.slots[6]);
  EXPECT_EQ(image_.header.firstFreeSlot, 3u);
  EXPECT_EQ(image_.header.nextSlot, 9u);
  EXPECT_EQ(image_.header.recordCount, 7u);
  ASSERT_EQ(SlotForNewRecord(image_.header), 3u);
  // Slot 3 was deleted while the chain was empty, so its link is 0; claiming it empties the chain
  // and the next insert goes to slot 9.
  ClaimRecordSlot(image_.header, image_.slots[2]);
  EXPECT_EQ(image_.header.firstFreeSlot, 0u);
  EXPECT_EQ(SlotForNewRecord(image_.header), 9u);
}

TEST_F(FreeChainTest, AReusedSlotThatIsNotMarkedDeletedEndsTheChain) {
  Delete(3);
  Delete(7);
  image_.slots[6][0] = 0;  // damaged: the head is not marked deleted
  // With status 0 the stored link 3 is ignored, so slot 3 drops off the chain.
  ClaimRecordSlot(image_.header, image_.slots[6]);
  EXPECT_EQ(image_.header.firstFreeSlot, 0u);
}

TEST(RecordHashTest, CoversTheUserPartWithBlobAndHiddenSlotsZeroed) {
  std::vector<TFieldDescriptor> fields = EveryTypeDefinitions();
  fields[10].hidden = true;  // Count, 154..158
  // LayoutRecord supplies the offsets and sizes the hash needs.
  LayoutRecord(fields);
  std::vector<std::uint8_t> record(256);
  // Every byte gets a varied pattern, so any byte left unzeroed would change the digest.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7 + 1);

  std::vector<std::uint8_t> expected = record;
  std::fill(expected.begin() + 121, expected.begin() + 148, 0);  // Data, Notes, Picture
  std::fill(expected.begin() + 154, expected.begin() + 159, 0);  // Count
  const TMd5Digest hash = ComputeRecordHash(record, fields);
  EXPECT_EQ(hash, Md5(std::span<const std::uint8_t>(expected).subspan(25)));

  std::vector<std::uint8_t> blobRewritten = record;
  blobRewritten[125] ^= 0xFF;
  blobRewritten[0] ^= 0xFF;  // status, link, RecordID and the hash itself are outside
  EXPECT_EQ(ComputeRecordHash(blobRewritten, fields), hash);
  std::vector<std::uint8_t> valueChanged = record;
  valueChanged[160] ^= 0xFF;  // Serial
  EXPECT_NE(ComputeRecordHash(valueChanged, fields), hash);
}

TEST(RecordHashTest, WithoutBlobsIsTheDigestOfTheUserPart) {
  std::vector<TFieldDescriptor> fields = {Field("A", 6)};
  LayoutRecord(fields);
  std::vector<std::uint8_t> record(32, 0x5A);
  EXPECT_EQ(ComputeRecordHash(record, fields), Md5(std::span<const std::uint8_t>(record).subspan(25)));
}

TEST(RecordSlotTest, PrefixAccessors) {
  std::vector<std::uint8_t> slot(32);
  SetRecordLink(slot, 0x01020304);
  SetRecordID(slot, -2);
  TMd5Digest hash{};
  hash.fill(0xAB);
  SetRecordHash(slot, hash);
  // The link is stored little-endian at bytes 1 to 4 and -2 as FE FF FF FF at bytes 5 to 8; byte 0
  // stays 0, a live slot.
  const std::vector<std::uint8_t> expected = {0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), slot.begin()));
  EXPECT_EQ(RecordLink(slot), 0x01020304u);
  EXPECT_EQ(RecordIDOf(slot), -2);
  EXPECT_EQ(RecordHashOf(slot), hash);
  EXPECT_FALSE(IsDeletedSlot(slot));
  slot[0] = 1;
  EXPECT_TRUE(IsDeletedSlot(slot));
}

}  // namespace
}  // namespace kura
