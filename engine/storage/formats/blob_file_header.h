#pragma once

#include <array>
#include <cstdint>

#include "engine/storage/formats/file_prologue.h"

namespace kura {

// The 512-byte header at offset 0 of a BLOB file; enciphered as one buffer when the
// table is encrypted (the codec works on plain bytes).
struct TBlobFileHeader {
  TFilePrologue prologue{};
  // Head of the chain of free blocks; 0 when there is none.
  std::uint32_t firstFreeBlock = 0;
  // One more than the number of blocks in the file.
  std::uint32_t nextBlock = 1;
  bool headerChanged = false;
  friend bool operator==(const TBlobFileHeader&, const TBlobFileHeader&) = default;
};

// Decoding ignores the stored header-changed marker.
TBlobFileHeader DecodeBlobFileHeader(TConstHeaderBytes bytes);
// Writes all 512 bytes; the unused ones as zero, the marker as it stands.
void EncodeBlobFileHeader(const TBlobFileHeader& header, THeaderBytes bytes);

// Writing the header: the change counter moves on; returns the plain bytes to write,
// which carry the header-changed marker as it stood, and clears the marker.
std::array<std::uint8_t, kFileHeaderSize> TakeBlobHeaderForWrite(TBlobFileHeader& header);
void MarkBlobHeaderChanged(TBlobFileHeader& header);
void ResetBlobHeaderToEmpty(TBlobFileHeader& header);

}  // namespace kura
