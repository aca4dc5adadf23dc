#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/storage/formats/file_prologue.h"
#include "engine/storage/index/index_descriptor.h"

namespace kura {

// Page numbers are positive 32-bit signed numbers.
inline constexpr std::uint32_t kMaxIndexPageNumber = 2147483647;

// The 512-byte header at offset 0 of an index file; enciphered as one buffer when the
// table is encrypted (the codec works on plain bytes).
struct TIndexFileHeader {
  TFilePrologue prologue{};
  // Head of the list of free pages; 0 when there is none.
  std::uint32_t firstFreePage = 0;
  // One more than the number of pages in the file.
  std::uint32_t nextPage = 1;
  std::uint8_t secondaryIndexCount = 0;
  // Root page per slot, 0 for an empty tree.
  std::array<std::uint32_t, kIndexSlotCount> roots{};
  // Used by the full-text index (slot 31) only.
  std::array<std::uint32_t, kIndexSlotCount> secondRoots{};
  bool headerChanged = false;
  friend bool operator==(const TIndexFileHeader&, const TIndexFileHeader&) = default;
};

// Decoding ignores the stored header-changed marker.
TIndexFileHeader DecodeIndexFileHeader(TConstHeaderBytes bytes);
// Writes all 512 bytes; the reserved ones as zero, the marker as it stands.
void EncodeIndexFileHeader(const TIndexFileHeader& header, THeaderBytes bytes);

// Writing the header: the change counter moves on; returns the plain bytes to write,
// which carry the header-changed marker as it stood, and clears the marker.
std::array<std::uint8_t, kFileHeaderSize> TakeIndexHeaderForWrite(TIndexFileHeader& header);
void MarkIndexHeaderChanged(TIndexFileHeader& header);
// Emptying: counter 0, no pages, no free list, every tree empty (the indexes stay defined).
void ResetIndexHeaderToEmpty(TIndexFileHeader& header);

}  // namespace kura
