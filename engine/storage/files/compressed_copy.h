#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/common/md5.h"
#include "engine/storage/files/compression_hooks.h"
#include "engine/storage/files/engine_file.h"

// The copy format of backups and table copies. A compressed copy is the MD5 digest of
// "KURA_COMP", one level byte (1-9) and chunks: a 4-byte signed little-endian length and
// that many bytes of one zlib stream holding at most kCopyChunkSize source bytes; a length
// below 1 ends the copy. A copy that does not begin with the digest is the plain bytes.
namespace kura {

inline constexpr std::size_t kCopyChunkSize = 65528;

// The digest that opens a compressed copy.
const TMd5Digest& CompressedCopyMarker();

// Writes a copy of all of `source` at `target`'s position: compressed at `level` 1-9
// (15001 when a chunk cannot be compressed or the level is out of range), plain at 0.
void WriteCopy(TEngineFile& source, TEngineFile& target, int level, const TCompressionHooks& compression,
               const TCopyProgress& progress);

// Replaces the contents of `target` with the copy stored in `source` at its position: a
// compressed copy, or `plainLength` plain bytes. The whole stored copy is checked before
// `target` is touched, so a damaged copy (15002), a plain copy cut short (9217) or a
// compressed copy that does not hold `expectedLength` bytes (15002) leaves it unchanged.
// `source` ends positioned after the copy.
void ReadCopy(TEngineFile& source, std::int64_t plainLength, std::optional<std::int64_t> expectedLength,
              TEngineFile& target, const TCompressionHooks& compression, const TCopyProgress& progress);

// Moves `source` past the copy stored at its position (plain copies are `plainLength`
// bytes), checking only the chunk lengths.
void SkipCopy(TEngineFile& source, std::int64_t plainLength);

}  // namespace kura
