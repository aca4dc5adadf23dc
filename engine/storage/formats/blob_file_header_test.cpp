/*
 * Byte-exact checks of the BLOB file header, the block header and the block reference encodings,
 * together with decode round trips and the arithmetic that places blocks after the file header.
 */
#include "engine/storage/formats/blob_file_header.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/storage/formats/blob_block.h"
#include "engine/storage/formats/table_format_test_support.h"

namespace kura {
namespace {

using format_test::TExpectedBytes;

TEST(BlobFileHeaderTest, HeaderIsByteExactAndWritesMoveTheCounter) {
  TBlobFileHeader header;
  header.prologue.changeCounter = 41;
  header.prologue.signatureDigest = Md5("KWQZRX_SIG");
  header.firstFreeBlock = 3;
  header.nextBlock = 10;
  MarkBlobHeaderChanged(header);
  EXPECT_TRUE(header.headerChanged);

  TExpectedBytes expected(512);
  // 41, plus one for the mark and one for the write, gives 43.
  expected.PutUnsigned(0, 43, 4);
  expected.PutUnsigned(8, 6, 1);
  expected.PutBytes(9, Md5("KWQZRX_SIG"));
  expected.PutUnsigned(25, 3, 4);
  expected.PutUnsigned(29, 10, 4);
  // The bytes written after the digest are the free-chain head, the next block number and the
  // marker; everything after byte 33 stays zero.
  expected.PutUnsigned(33, 1, 1);  // the marker as it stood
  const auto bytes = TakeBlobHeaderForWrite(header);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected.Bytes());
  EXPECT_FALSE(header.headerChanged);
  EXPECT_EQ(header.prologue.changeCounter, 43u);

  // Equal to the in-memory header because the write cleared the marker and decoding never reads
  // it.
  const TBlobFileHeader decoded = DecodeBlobFileHeader(bytes);
  EXPECT_EQ(decoded, header);

  ResetBlobHeaderToEmpty(header);
  // Only the digest survives the reset; the counter, the free chain and the next block return to
  // their defaults.
  EXPECT_EQ(header, (TBlobFileHeader{.prologue = {.signatureDigest = Md5("KWQZRX_SIG")}}));
}

TEST(BlobBlockTest, BlockHeaderAndReferenceAreByteExact) {
  const TBlobBlockHeader header{
      .previousBlock = 4, .nextBlock = -1, .bytesUsed = 494, .blobID = 0x7FFFFFFF, .totalLength = 70000};
  std::array<std::uint8_t, 18> bytes{};
  EncodeBlobBlockHeader(header, bytes);
  TExpectedBytes expected(18);
  expected.PutSigned(0, 4, 4);
  // A negative next block must round-trip through the signed 4-byte field.
  expected.PutSigned(4, -1, 4);
  expected.PutUnsigned(8, 494, 2);
  expected.PutSigned(10, 0x7FFFFFFF, 4);
  expected.PutSigned(14, 70000, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected.Bytes());
  EXPECT_EQ(DecodeBlobBlockHeader(bytes), header);

  const TBlobReference reference{.firstBlock = 17, .blobID = 5};
  std::array<std::uint8_t, 8> referenceBytes{};
  EncodeBlobReference(reference, referenceBytes);
  // Little-endian, with the first block first and then the blob ID.
  EXPECT_EQ(referenceBytes, (std::array<std::uint8_t, 8>{17, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(DecodeBlobReference(referenceBytes), reference);
}

TEST(BlobBlockTest, BlocksFollowTheHeader) {
  EXPECT_EQ(BlobBlockPosition(1, 512), 512u);
  EXPECT_EQ(BlobBlockPosition(3, 64), 640u);
  // The product exceeds 32 bits, so this checks the 64-bit arithmetic.
  EXPECT_EQ(BlobBlockPosition(100000, 65536), 512ull + 99999ull * 65536ull);
}

}  // namespace
}  // namespace kura
