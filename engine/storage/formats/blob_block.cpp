/*
 * Encodes and decodes the 18-byte header of a BLOB block and the 8-byte reference kept in a
 * record's BLOB field. Each field is little-endian at a fixed offset. Also maps a 1-based block
 * number to its file offset. Decoding and encoding share the same offsets, so a header survives a
 * round trip unchanged.
 */
#include "engine/storage/formats/blob_block.h"

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/file_prologue.h"

namespace kura {
namespace {

// Header layout is 4+4+2+4+4 bytes; the static_assert ties the end of the last field to
// kBlobBlockHeaderSize.
constexpr std::size_t kPreviousBlockOffset = 0;
constexpr std::size_t kNextBlockOffset = 4;
constexpr std::size_t kBytesUsedOffset = 8;
constexpr std::size_t kBlobIDOffset = 10;
constexpr std::size_t kTotalLengthOffset = 14;
static_assert(kTotalLengthOffset + 4 == kBlobBlockHeaderSize);

// Reference layout: the first block at byte 0, then the blob ID at byte 4.
constexpr std::size_t kReferenceFirstBlockOffset = 0;
constexpr std::size_t kReferenceBlobIDOffset = 4;

}  // namespace

TBlobBlockHeader DecodeBlobBlockHeader(std::span<const std::uint8_t, kBlobBlockHeaderSize> bytes) {
  return TBlobBlockHeader{
      .previousBlock = ReadLE<std::int32_t>(&bytes[kPreviousBlockOffset]),
      .nextBlock = ReadLE<std::int32_t>(&bytes[kNextBlockOffset]),
      .bytesUsed = ReadLE<std::uint16_t>(&bytes[kBytesUsedOffset]),
      .blobID = ReadLE<std::int32_t>(&bytes[kBlobIDOffset]),
      .totalLength = ReadLE<std::int32_t>(&bytes[kTotalLengthOffset]),
  };
}

void EncodeBlobBlockHeader(const TBlobBlockHeader& header, std::span<std::uint8_t, kBlobBlockHeaderSize> bytes) {
  WriteLE<std::int32_t>(&bytes[kPreviousBlockOffset], header.previousBlock);
  WriteLE<std::int32_t>(&bytes[kNextBlockOffset], header.nextBlock);
  WriteLE<std::uint16_t>(&bytes[kBytesUsedOffset], header.bytesUsed);
  WriteLE<std::int32_t>(&bytes[kBlobIDOffset], header.blobID);
  WriteLE<std::int32_t>(&bytes[kTotalLengthOffset], header.totalLength);
}

std::uint64_t BlobBlockPosition(std::uint32_t block, std::uint32_t blockSize) {
  // Block 1 begins right after the file header. With the 512-byte header, block 3 of size 64 sits
  // at 512 + 2 × 64 = 640. Widening to 64 bits before the arithmetic keeps products such as 99999
  // × 65536, which exceed 32 bits, exact. Block numbers start at 1.
  return kFileHeaderSize + (static_cast<std::uint64_t>(block) - 1) * blockSize;
}

TBlobReference DecodeBlobReference(std::span<const std::uint8_t, kBlobReferenceSize> bytes) {
  return TBlobReference{.firstBlock = ReadLE<std::int32_t>(&bytes[kReferenceFirstBlockOffset]),
                        .blobID = ReadLE<std::int32_t>(&bytes[kReferenceBlobIDOffset])};
}

void EncodeBlobReference(const TBlobReference& reference, std::span<std::uint8_t, kBlobReferenceSize> bytes) {
  WriteLE<std::int32_t>(&bytes[kReferenceFirstBlockOffset], reference.firstBlock);
  WriteLE<std::int32_t>(&bytes[kReferenceBlobIDOffset], reference.blobID);
}

}  // namespace kura
