/*
 * Tests TBlobFile on a file that CreateBlobFile builds with six blocks. The tests check that each
 * block keeps its header apart from its content, in memory and on disk, that both the header and
 * the blocks are enciphered, and the error codes for a corrupt number, a full table and an invalid
 * block size. They also check how the cache grows without read-ahead.
 */
#include "engine/storage/cache/blob_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/cache/buffered_file_test_support.h"
#include "engine/storage/files/storage_test_support.h"

namespace kura {
namespace {

using buffer_test::CreateBlobFile;
using buffer_test::DiskBytes;
using buffer_test::kTestBlockSize;
using buffer_test::Rewrite;
using buffer_test::SlotOnDisk;
using buffer_test::SlotPattern;
using buffer_test::TFakeTable;
using storage_test::EngineCodeOf;

constexpr std::uint32_t kBlocks = 6;
constexpr std::uint32_t kContentSize = kTestBlockSize - kBlobBlockHeaderSize;

class BlobCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateBlobFile(file_, kBlocks); }

  TEngineServices engine_;
  TFakeTable table_{engine_};
  TBlobFile file_{table_};
};

TEST_F(BlobCacheTest, BlocksKeepTheirHeaderApartFromTheContent) {
  EXPECT_EQ(file_.ContentSize(), kContentSize);
  const TBlockLookup lookup = file_.GetBlock(3);
  ASSERT_TRUE(lookup.ok);
  const TBufferPin pin(lookup.block);
  // As these expectations show, the helper gives block n the header with bytesUsed 1 and blobID n,
  // and content SlotPattern(n).
  EXPECT_EQ(lookup.block->BlockHeader(), (TBlobBlockHeader{.bytesUsed = 1, .blobID = 3}));
  EXPECT_TRUE(lookup.block->EqualsBytes(SlotPattern(3, kContentSize)));
  // On disk the block header comes first.
  const std::vector<std::uint8_t> stored = SlotOnDisk(file_, 3);
  EXPECT_EQ(DecodeBlobBlockHeader(std::span(stored).first<kBlobBlockHeaderSize>()), lookup.block->BlockHeader());
  EXPECT_EQ(std::vector(stored.begin() + kBlobBlockHeaderSize, stored.end()), SlotPattern(3, kContentSize));
}

TEST_F(BlobCacheTest, EncryptedHeaderAndBlocksAreEncipheredOnDisk) {
  // The file is closed and created again so that every byte on disk is written under the cipher.
  file_.Close();
  table_.cipher = TTableCipher("secret");
  CreateBlobFile(file_, kBlocks);
  std::vector<std::uint8_t> header = DiskBytes(file_, 0, kFileHeaderSize);
  table_.cipher.DecipherBuffer(header);
  // The header on disk records the block after the last one: six blocks give nextBlock 7.
  EXPECT_EQ(DecodeBlobFileHeader(std::span(header).first<kFileHeaderSize>()).nextBlock, kBlocks + 1);
  std::vector<std::uint8_t> stored = SlotOnDisk(file_, 2);
  table_.cipher.DecipherBuffer(stored);
  EXPECT_EQ(std::vector(stored.begin() + kBlobBlockHeaderSize, stored.end()), SlotPattern(2, kContentSize));

  const std::uint32_t counter = file_.Header().prologue.changeCounter;
  // Clobbering nextBlock in memory shows that ReadHeader restores it. The result is false because
  // the change counter on disk matches the one held.
  file_.Header().nextBlock = 0;
  EXPECT_FALSE(file_.ReadHeader());
  EXPECT_EQ(file_.Header().nextBlock, kBlocks + 1);
  EXPECT_EQ(file_.Header().prologue.changeCounter, counter);
  const TBlockLookup lookup = file_.GetBlock(2);
  const TBufferPin pin(lookup.block);
  EXPECT_EQ(lookup.block->BlockHeader().blobID, 2);
}

TEST_F(BlobCacheTest, CorruptFullAndGrowingFollowTheBlobRules) {
  // Numbers start at 1, so block 0 raises the file's corrupt-buffer code.
  EXPECT_EQ(EngineCodeOf([&] { file_.GetBlock(0); }), kErrBlobBuffersCorrupt);
  // Block 7 lies past the end, so fetching it appends a slot. With the limit one byte below the
  // current size, that append is refused.
  table_.maxTableDataSize = file_.DataSize() - 1;
  EXPECT_EQ(EngineCodeOf([&] { file_.GetBlock(kBlocks + 1); }), kErrTableFull);
  table_.maxTableDataSize = file_.DataSize();
  // At exactly the limit the append succeeds. The pin is released at once, and code 0 means
  // nothing was raised.
  EXPECT_EQ(EngineCodeOf([&] { file_.ReleaseBuffer(*file_.GetBlock(kBlocks + 1).block); }), 0);
  EXPECT_EQ(file_.Header().nextBlock, kBlocks + 2);
  EXPECT_TRUE(file_.HeaderChanged());

  // The budget is exactly two buffers of content plus overhead, so the capacity comes out as 2.
  engine_.SetMaxTableBlobBufferSize(2 * (kContentSize + TBlobFile::kBufferOverhead));
  file_.DropAll();
  file_.ShrinkToLimit();
  // Statistics start from zero so the counts below cover only the rewrites.
  file_.ResetStatistics();
  EXPECT_EQ(file_.Capacity(), 2u);
  EXPECT_EQ(file_.ReadAheadLimit(), 1u);
  table_.inTransaction = true;
  for (std::uint32_t block = 1; block <= 3; ++block) Rewrite(file_, block, 1);
  // Three dirty blocks and room for two leave nothing to evict, so the cache grows by one
  // kGrowthStep instead of writing, and writes stay at 0.
  EXPECT_EQ(file_.Capacity(), 2u + TBlobFile::kGrowthStep);
  EXPECT_EQ(file_.Statistics().writes, 0u);
  // Blocks are never read ahead.
  EXPECT_EQ(file_.Statistics().reads, 3u);
}

TEST_F(BlobCacheTest, BlockSizeMustBeValid) {
  // 0 and 56 lie below the minimum, 100 is not a multiple of 8, and 65544 lies above the maximum.
  for (const std::uint32_t size : {0u, 56u, 100u, 65544u}) {
    EXPECT_EQ(EngineCodeOf([&] { file_.SetBlockSize(size); }), kErrHeaderCorrupt) << size;
  }
  // A rejected size leaves the block size as it was.
  EXPECT_EQ(file_.BlockSize(), kTestBlockSize);
}

}  // namespace
}  // namespace kura
