/*
 * Encodes and decodes the index file header: after the shared prologue come the free-list head,
 * nextPage, the secondary count, two tables of 32 little-endian 4-byte roots, the header-changed
 * byte and zeroed reserved bytes up to the end. The static asserts tie the fixed offsets to the
 * slot count. TakeIndexHeaderForWrite and MarkIndexHeaderChanged both move the prologue's change
 * counter, which other readers compare to detect commits.
 */
#include "engine/storage/index/index_file_header.h"

#include <algorithm>

#include "engine/common/byte_codec.h"

namespace kura {
namespace {

constexpr std::size_t kFirstFreePageOffset = 25;
constexpr std::size_t kNextPageOffset = 29;
constexpr std::size_t kSecondaryIndexCountOffset = 33;
constexpr std::size_t kRootsOffset = 34;
constexpr std::size_t kSecondRootsOffset = 162;
constexpr std::size_t kHeaderChangedOffset = 290;
// Bytes from 291 to the end of the 512-byte header are reserved.
constexpr std::size_t kReservedOffset = 291;
constexpr std::size_t kRootSize = 4;
// 34 + 4 * 32 = 162 and 162 + 128 = 290, so the two root tables sit back to back and end at the
// marker byte.
static_assert(kRootsOffset + kRootSize * kIndexSlotCount == kSecondRootsOffset);
static_assert(kSecondRootsOffset + kRootSize * kIndexSlotCount == kHeaderChangedOffset);

}  // namespace

TIndexFileHeader DecodeIndexFileHeader(TConstHeaderBytes bytes) {
  TIndexFileHeader header;
  header.prologue = DecodeFilePrologue(bytes);
  header.firstFreePage = ReadLE<std::uint32_t>(&bytes[kFirstFreePageOffset]);
  header.nextPage = ReadLE<std::uint32_t>(&bytes[kNextPageOffset]);
  header.secondaryIndexCount = bytes[kSecondaryIndexCountOffset];
  for (std::size_t slot = 0; slot < kIndexSlotCount; ++slot) {
    header.roots[slot] = ReadLE<std::uint32_t>(&bytes[kRootsOffset + kRootSize * slot]);
    header.secondRoots[slot] = ReadLE<std::uint32_t>(&bytes[kSecondRootsOffset + kRootSize * slot]);
  }
  return header;
}

void EncodeIndexFileHeader(const TIndexFileHeader& header, THeaderBytes bytes) {
  EncodeFilePrologue(header.prologue, bytes);
  WriteLE<std::uint32_t>(&bytes[kFirstFreePageOffset], header.firstFreePage);
  WriteLE<std::uint32_t>(&bytes[kNextPageOffset], header.nextPage);
  bytes[kSecondaryIndexCountOffset] = header.secondaryIndexCount;
  for (std::size_t slot = 0; slot < kIndexSlotCount; ++slot) {
    WriteLE<std::uint32_t>(&bytes[kRootsOffset + kRootSize * slot], header.roots[slot]);
    WriteLE<std::uint32_t>(&bytes[kSecondRootsOffset + kRootSize * slot], header.secondRoots[slot]);
  }
  // Stored as one byte: 1 for changed, 0 otherwise.
  bytes[kHeaderChangedOffset] = header.headerChanged ? 1 : 0;
  // Reserved bytes are zeroed on every encode, so no stale content survives a rewrite.
  std::fill(bytes.begin() + kReservedOffset, bytes.end(), 0);
}

std::array<std::uint8_t, kFileHeaderSize> TakeIndexHeaderForWrite(TIndexFileHeader& header) {
  // The counter is moved before encoding, so the written bytes carry the new counter.
  ++header.prologue.changeCounter;
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  EncodeIndexFileHeader(header, bytes);
  // The flag is cleared only after encoding, so the bytes keep the marker as it stood.
  header.headerChanged = false;
  return bytes;
}

void MarkIndexHeaderChanged(TIndexFileHeader& header) {
  ++header.prologue.changeCounter;
  header.headerChanged = true;
}

void ResetIndexHeaderToEmpty(TIndexFileHeader& header) {
  // nextPage 1 and zeroed roots leave no pages; the signature and secondaryIndexCount are kept.
  header.prologue.changeCounter = 0;
  header.prologue.version = kTableFormatVersion;
  header.firstFreePage = 0;
  header.nextPage = 1;
  header.roots = {};
  header.secondRoots = {};
}

}  // namespace kura
