/*
 * Reads and writes the prologue at fixed offsets: a little-endian change counter at 0, four
 * reserved bytes at 4, the version byte at 8 and the digest at 9. Only those 25 bytes are touched;
 * the rest of the header is left to the code of each header kind.
 */
#include "engine/storage/formats/file_prologue.h"

#include <algorithm>
#include <array>

#include "engine/common/byte_codec.h"

namespace kura {
namespace {

constexpr std::size_t kChangeCounterOffset = 0;
constexpr std::size_t kReservedOffset = 4;
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kSignatureDigestOffset = 9;
// Keeps the digest ending exactly at byte 25, so moving an offset cannot spill into the rest of
// the header.
static_assert(kSignatureDigestOffset + sizeof(TMd5Digest) == kFilePrologueSize);

// Indexed by the version byte, so the last entry labels the current version.
constexpr std::array<std::string_view, kTableFormatVersion + 1> kVersionLabels = {
    "1.00", "1.02", "1.04", "1.08", "2.00", "3.00", "4.00"};

}  // namespace

// The reserved bytes are not read, so whatever they hold decodes the same.
TFilePrologue DecodeFilePrologue(TConstHeaderBytes header) {
  TFilePrologue prologue;
  prologue.changeCounter = ReadLE<std::uint32_t>(&header[kChangeCounterOffset]);
  prologue.version = header[kVersionOffset];
  std::copy_n(&header[kSignatureDigestOffset], prologue.signatureDigest.size(), prologue.signatureDigest.begin());
  return prologue;
}

void EncodeFilePrologue(const TFilePrologue& prologue, THeaderBytes header) {
  WriteLE<std::uint32_t>(&header[kChangeCounterOffset], prologue.changeCounter);
  WriteLE<std::uint32_t>(&header[kReservedOffset], 0);
  header[kVersionOffset] = prologue.version;
  std::copy(prologue.signatureDigest.begin(), prologue.signatureDigest.end(), &header[kSignatureDigestOffset]);
}

std::string_view FormatVersionLabel(std::uint8_t version) {
  return version < kVersionLabels.size() ? kVersionLabels[version] : std::string_view{};
}

}  // namespace kura
