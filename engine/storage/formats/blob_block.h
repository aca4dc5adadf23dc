#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// BLOB values are stored as chains of fixed-size blocks in the BLOB file; a record's
// BLOB field refers to the first block of its value.
namespace kura {

// Each block starts with this header; the rest of the block is content.
inline constexpr std::size_t kBlobBlockHeaderSize = 18;

struct TBlobBlockHeader {
  // Previous and next block of the same value, 0 at either end. For a free block, the
  // next free block.
  std::int32_t previousBlock = 0;
  std::int32_t nextBlock = 0;
  // Content bytes used in this block.
  std::uint16_t bytesUsed = 0;
  // Identifier of the owning value; a reader that meets another one knows the value was
  // rewritten meanwhile.
  std::int32_t blobID = 0;
  // Stored length of the whole value, in its first block; 0 in the others.
  std::int32_t totalLength = 0;
  friend bool operator==(const TBlobBlockHeader&, const TBlobBlockHeader&) = default;
};

TBlobBlockHeader DecodeBlobBlockHeader(std::span<const std::uint8_t, kBlobBlockHeaderSize> bytes);
void EncodeBlobBlockHeader(const TBlobBlockHeader& header, std::span<std::uint8_t, kBlobBlockHeaderSize> bytes);

// The file position of block `block` (1-based).
std::uint64_t BlobBlockPosition(std::uint32_t block, std::uint32_t blockSize);

// The value bytes of a BLOB field slot (after its presence byte).
inline constexpr std::size_t kBlobReferenceSize = 8;

struct TBlobReference {
  // 0 when the value is empty. In a record held in memory, a negative number stands for
  // an open BLOB handle; it never reaches the file.
  std::int32_t firstBlock = 0;
  std::int32_t blobID = 0;
  friend bool operator==(const TBlobReference&, const TBlobReference&) = default;
};

TBlobReference DecodeBlobReference(std::span<const std::uint8_t, kBlobReferenceSize> bytes);
void EncodeBlobReference(const TBlobReference& reference, std::span<std::uint8_t, kBlobReferenceSize> bytes);

}  // namespace kura
