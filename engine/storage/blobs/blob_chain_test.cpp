/*
 * Tests TBlobChains through a table's open BLOBs: the number of blocks each length takes, the
 * reuse of the old chain and the order of the free list on a rewrite, the exact byte layout of
 * blocks, the BLOB header and the record field on disk, and the error codes that a damaged chain
 * or a block pinned elsewhere raises. Each test posts records through the fixture's cursor and
 * then inspects block headers through the cache or raw slots on disk.
 */
#include "engine/storage/blobs/blob_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/blobs/blob_test_support.h"
#include "engine/storage/cache/buffered_file_test_support.h"

namespace kura {
namespace {

using blob_test::BlobTableTest;
using blob_test::Concat;
using blob_test::kDataField;
using blob_test::Pattern;
using blob_test::ReadWhole;
using blob_test::Replace;
using buffer_test::SlotOnDisk;
using storage_test::EngineCodeOf;

using TBytes = std::vector<std::uint8_t>;

// Copies `count` bytes starting at `from`; from + count must stay within the vector.
TBytes Slice(const TBytes& bytes, std::size_t from, std::size_t count) {
  return TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST_F(BlobTableTest, ValuesTakeOneBlockPer494BytesOf512ByteBlocks) {
  struct TCase {
    std::size_t length;
    std::uint32_t blocks;
  };
  // A 512-byte block less its 18-byte header holds 494 bytes, so 494 bytes fit one block, 495 and
  // 988 need two, and 989 needs three; length 0 takes no block.
  for (const TCase& sample : {TCase{0, 0}, TCase{1, 1}, TCase{494, 1}, TCase{495, 2}, TCase{988, 2}, TCase{989, 3}}) {
    SCOPED_TRACE(sample.length);
    const std::uint32_t blocksBefore = table_.Blob().SlotCount();
    const TBytes value = Pattern(sample.length);
    TBytes record = Store(kDataField, value);
    EXPECT_EQ(table_.Blob().SlotCount() - blocksBefore, sample.blocks);
    // With no free blocks, a new chain starts at the first block appended; an empty value stores
    // first block 0 and is not present.
    EXPECT_EQ(Reference(kDataField, record).firstBlock, sample.blocks == 0 ? 0 : static_cast<std::int32_t>(blocksBefore + 1));
    EXPECT_EQ(ReadBlobSlot(record, table_.Field(kDataField)).present, sample.length != 0);
    EXPECT_EQ(ReadWhole(blobs_, table_.Field(kDataField), record), value);
  }
}

TEST_F(BlobTableTest, RewritingThreeBlocksAsOneFreesTwoAndTheLastFreedIsTakenFirst) {
  // 1200 bytes need three blocks (494 + 494 + 212), numbered 1 to 3 in a fresh file.
  TBytes first = Store(kDataField, Pattern(1200));
  ASSERT_EQ(table_.Blob().SlotCount(), 3U);

  Replace(blobs_, table_.Field(kDataField), first, Pattern(100, 2));
  table_.Post(first);
  const TBlobReference rewritten = Reference(kDataField, first);
  EXPECT_EQ(rewritten.firstBlock, 1) << "the old chain is reused in place";
  EXPECT_EQ(table_.Blob().SlotCount(), 3U);
  // Blocks 2 and 3 were freed in chain order, each stamped with the new identifier.
  EXPECT_EQ(table_.Blob().Header().firstFreeBlock, 3U);
  EXPECT_EQ(BlockHeader(3).nextBlock, 2);
  EXPECT_EQ(BlockHeader(2).nextBlock, 0);
  EXPECT_EQ(BlockHeader(3).blobID, rewritten.blobID);
  EXPECT_EQ(BlockHeader(2).blobID, rewritten.blobID);

  // The 200-byte value takes the head, block 3, leaving block 2; the 600-byte value then takes
  // block 2 and needs one more block.
  TBytes second = Store(kDataField, Pattern(200, 3));
  EXPECT_EQ(Reference(kDataField, second).firstBlock, 3);
  EXPECT_EQ(table_.Blob().Header().firstFreeBlock, 2U);
  TBytes third = Store(kDataField, Pattern(600, 4));
  EXPECT_EQ(Reference(kDataField, third).firstBlock, 2);
  EXPECT_EQ(BlockHeader(2).nextBlock, 4) << "the free list is used up, so the next block is appended";
  EXPECT_EQ(table_.Blob().Header().firstFreeBlock, 0U);

  // All three values read back whole, so neither the freed blocks nor the reused blocks mix in old
  // content.
  EXPECT_EQ(ReadWhole(blobs_, table_.Field(kDataField), first), Pattern(100, 2));
  EXPECT_EQ(ReadWhole(blobs_, table_.Field(kDataField), second), Pattern(200, 3));
  EXPECT_EQ(ReadWhole(blobs_, table_.Field(kDataField), third), Pattern(600, 4));
}

// With 64-byte blocks, even a 50-byte value spans two blocks.
class SmallBlockTest : public BlobTableTest {
 protected:
  // 46 content bytes per block.
  SmallBlockTest() : BlobTableTest(64) {}
};

TEST_F(SmallBlockTest, ChainsOnDiskFollowTheBlockLayout) {
  // The bytes 1 to 50 split into 46 + 4: block 1 links forward to block 2, block 2 links back to
  // block 1, and only the first block carries the total length 50.
  TBytes value(50);
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i + 1);
  TBytes record = Store(kDataField, value);

  // Block header: previous, next, bytes used, identifier, total length (little-endian).
  EXPECT_EQ(SlotOnDisk(table_.Blob(), 1), Concat({0, 0, 0, 0, /**/ 2, 0, 0, 0, /**/ 46, 0, /**/ 1, 0, 0, 0,
                                                  /**/ 50, 0, 0, 0},
                                                 Slice(value, 0, 46)));
  // In the last block only 4 content bytes are used and the rest reads as zeros; its total length
  // field is 0.
  EXPECT_EQ(SlotOnDisk(table_.Blob(), 2), Concat(Concat({1, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 4, 0, /**/ 1, 0, 0, 0,
                                                         /**/ 0, 0, 0, 0},
                                                        Slice(value, 46, 4)),
                                                 TBytes(42, 0)));
  // BLOB header: no free block, next block 3.
  EXPECT_EQ(Slice(buffer_test::DiskBytes(table_.Blob(), 0, 33), 25, 8), (TBytes{0, 0, 0, 0, 3, 0, 0, 0}));
  // The record's field: present, first block 1, identifier 1.
  const std::uint16_t fieldOffset = table_.Field(kDataField).offset;
  // Nine bytes: the presence byte 1, then first block 1 and identifier 1, each as four
  // little-endian bytes.
  EXPECT_EQ(Slice(SlotOnDisk(table_.Data(), 1), fieldOffset, 9), (TBytes{1, 1, 0, 0, 0, 1, 0, 0, 0}));

  // Rewriting the value as 10 bytes reuses block 1 under the new identifier 2 and frees block 2.
  Replace(blobs_, table_.Field(kDataField), record, Slice(value, 0, 10));
  table_.Post(record);
  // On disk, the reused block holds zeros after its 10 new content bytes.
  EXPECT_EQ(SlotOnDisk(table_.Blob(), 1), Concat(Concat({0, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 10, 0, /**/ 2, 0, 0, 0,
                                                         /**/ 10, 0, 0, 0},
                                                        Slice(value, 0, 10)),
                                                 TBytes(36, 0)));
  // The freed block keeps its bytes but for the next link (end of the free list) and the
  // new identifier.
  EXPECT_EQ(SlotOnDisk(table_.Blob(), 2), Concat(Concat({1, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 4, 0, /**/ 2, 0, 0, 0,
                                                         /**/ 0, 0, 0, 0},
                                                        Slice(value, 46, 4)),
                                                 TBytes(42, 0)));
  // The free list now starts at block 2, while the next-block counter stays at 3.
  EXPECT_EQ(Slice(buffer_test::DiskBytes(table_.Blob(), 0, 33), 25, 8), (TBytes{2, 0, 0, 0, 3, 0, 0, 0}));
  // The record's identifier changes to 2 while its first block stays 1.
  EXPECT_EQ(Slice(SlotOnDisk(table_.Data(), 1), fieldOffset, 9), (TBytes{1, 1, 0, 0, 0, 2, 0, 0, 0}));
}

// Each case damages one header of a three-block chain in the cache and expects the read to raise
// the given code, with no image left open and the record's reference unchanged.
TEST_F(SmallBlockTest, BrokenChainsAreRefused) {
  struct TCase {
    const char* name;
    std::uint32_t block;
    std::function<void(TBlobBlockHeader&)> damage;
    std::uint16_t code;
  };
  const TCase cases[] = {
      {"link beyond the file", 2, [](TBlobBlockHeader& h) { h.nextBlock = 99; }, kErrBlobBuffersCorrupt},
      {"negative link", 2, [](TBlobBlockHeader& h) { h.nextBlock = -1; }, kErrBlobBuffersCorrupt},
      {"links in a cycle", 3, [](TBlobBlockHeader& h) { h.nextBlock = 1; }, kErrBlobBuffersCorrupt},
      {"chain shorter than its length", 1, [](TBlobBlockHeader& h) { h.totalLength = 500; }, kErrEndOfBlob},
      {"negative length", 1, [](TBlobBlockHeader& h) { h.totalLength = -5; }, kErrInvalidBlobLength},
      // The record, re-read, still names the same chain: the mismatch stays.
      {"block of another value", 2, [](TBlobBlockHeader& h) { h.blobID = 77; }, kErrBlobBuffersCorrupt},
  };
  // Three blocks: 46 + 46 + 28 bytes.
  TBytes record = Store(kDataField, Pattern(120));
  for (const TCase& sample : cases) {
    SCOPED_TRACE(sample.name);
    // Each case starts from a dropped cache and a BLOB header read anew.
    table_.Blob().DropAll();
    table_.Blob().ReadHeader();
    const TBlockLookup lookup = table_.Blob().GetBlock(sample.block);
    TBlobBlockHeader header = lookup.block->BlockHeader();
    sample.damage(header);
    // A cycle needs a length the blocks cannot fill.
    if (sample.block == 3 && header.nextBlock == 1) {
      // The first block's length becomes 1000, more than the 46 + 46 + 28 bytes that the three
      // blocks hold.
      const TBlockLookup first = table_.Blob().GetBlock(1);
      TBlobBlockHeader firstHeader = first.block->BlockHeader();
      firstHeader.totalLength = 1000;
      first.block->SetBlockHeader(firstHeader);
      table_.Blob().ReleaseBuffer(*first.block);
    }
    lookup.block->SetBlockHeader(header);
    table_.Blob().ReleaseBuffer(*lookup.block);
    // EngineCodeOf runs the read and yields the engine error code it raised.
    EXPECT_EQ(EngineCodeOf([&] { ReadWhole(blobs_, table_.Field(kDataField), record); }), sample.code);
    // The failed read leaves no open image behind.
    EXPECT_EQ(blobs_.Count(), 0U);
    EXPECT_EQ(Reference(kDataField, record).firstBlock, 1) << "the record keeps its reference";
  }
}

TEST_F(SmallBlockTest, BlocksPinnedByAnotherUserAreRefused) {
  TBytes record = Store(kDataField, Pattern(120));
  // A pin held on block 2 outside the reader makes the read raise kErrBlobBuffersCorrupt.
  const TBufferPin otherUser(table_.Blob().GetBlock(2).block);
  EXPECT_EQ(EngineCodeOf([&] { ReadWhole(blobs_, table_.Field(kDataField), record); }), kErrBlobBuffersCorrupt);
}

}  // namespace
}  // namespace kura
