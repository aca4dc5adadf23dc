#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/common/md5.h"

// The 512-byte header that begins data and BLOB files, and its first 25 bytes, which
// have the same meaning in both: change counter, format version, signature digest.
namespace kura {

inline constexpr std::size_t kFileHeaderSize = 512;
inline constexpr std::size_t kFilePrologueSize = 25;
inline constexpr std::uint8_t kTableFormatVersion = 6;
// Files written under this signature are readable by every engine, whatever its own.
inline constexpr std::string_view kDefaultEngineSignature = "KWQZRX_SIG";

using THeaderBytes = std::span<std::uint8_t, kFileHeaderSize>;
using TConstHeaderBytes = std::span<const std::uint8_t, kFileHeaderSize>;

struct TFilePrologue {
  // Moves on every header write or mark-changed; other users compare it to learn that
  // the file changed. Wraps at 2^32.
  std::uint32_t changeCounter = 0;
  std::uint8_t version = kTableFormatVersion;
  // MD5 digest of the signature of the engine that created the file.
  TMd5Digest signatureDigest{};
  friend bool operator==(const TFilePrologue&, const TFilePrologue&) = default;
};

TFilePrologue DecodeFilePrologue(TConstHeaderBytes header);
// Bytes 4 to 7 are written as zero.
void EncodeFilePrologue(const TFilePrologue& prologue, THeaderBytes header);

// The label of a format version in upgrade messages ("4.00" for 6); empty for a byte
// that is no known version.
std::string_view FormatVersionLabel(std::uint8_t version);

}  // namespace kura
