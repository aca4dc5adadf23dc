/*
 * Reads and writes the BLOB file header: the shared prologue, then the head of the free-block
 * chain, the next block number and a header-changed byte, with the rest of the 512 bytes zeroed.
 * Marking and writing both advance the change counter, so a mark followed by a write moves it by
 * two.
 */
#include "engine/storage/formats/blob_file_header.h"

#include <algorithm>

#include "engine/common/byte_codec.h"

namespace kura {
namespace {

// These offsets follow the prologue; byte 33 holds the marker and bytes 34 to 511 are unused.
constexpr std::size_t kFirstFreeBlockOffset = 25;
constexpr std::size_t kNextBlockOffset = 29;
constexpr std::size_t kHeaderChangedOffset = 33;
constexpr std::size_t kUnusedOffset = 34;

}  // namespace

TBlobFileHeader DecodeBlobFileHeader(TConstHeaderBytes bytes) {
  TBlobFileHeader header;
  header.prologue = DecodeFilePrologue(bytes);
  header.firstFreeBlock = ReadLE<std::uint32_t>(&bytes[kFirstFreeBlockOffset]);
  header.nextBlock = ReadLE<std::uint32_t>(&bytes[kNextBlockOffset]);
  return header;
}

void EncodeBlobFileHeader(const TBlobFileHeader& header, THeaderBytes bytes) {
  EncodeFilePrologue(header.prologue, bytes);
  WriteLE<std::uint32_t>(&bytes[kFirstFreeBlockOffset], header.firstFreeBlock);
  WriteLE<std::uint32_t>(&bytes[kNextBlockOffset], header.nextBlock);
  bytes[kHeaderChangedOffset] = header.headerChanged ? 1 : 0;
  std::fill(bytes.begin() + kUnusedOffset, bytes.end(), 0);
}

std::array<std::uint8_t, kFileHeaderSize> TakeBlobHeaderForWrite(TBlobFileHeader& header) {
  ++header.prologue.changeCounter;
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  EncodeBlobFileHeader(header, bytes);
  // The marker is cleared only after encoding, so the returned bytes still carry it as it stood.
  header.headerChanged = false;
  return bytes;
}

void MarkBlobHeaderChanged(TBlobFileHeader& header) {
  ++header.prologue.changeCounter;
  header.headerChanged = true;
}

// The signature digest and the header-changed marker are left as they are.
void ResetBlobHeaderToEmpty(TBlobFileHeader& header) {
  header.prologue.changeCounter = 0;
  header.firstFreeBlock = 0;
  header.nextBlock = 1;
}

}  // namespace kura
