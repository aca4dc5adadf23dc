#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/storage/keys/key_layout.h"
#include "platform/text/collation.h"

// Key comparison: -1, 0 or 1 over the first `length` bytes of two keys (the key size for
// tree operations, fewer for searches on leading fields). Both keys must hold `length`
// bytes.
namespace kura {

// Part by part: text parts of a table with a locale compare their null bytes, then their
// text with the locale's collation; every other part compares as unsigned bytes. A
// descending part inverts its result. Bytes after the last part (the RecordID suffix)
// compare unsigned, ascending. Without a locale the parts compare as unsigned bytes.
int CompareKeys(const TKeyLayout& layout, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                std::size_t length);

// Full-text index keys: a 3-byte head (unsigned), a 61-byte word (with the collation when
// there is one, else unsigned), a 4-byte tail (unsigned).
inline constexpr std::size_t kTextIndexKeyHeadSize = 3;
inline constexpr std::size_t kTextIndexKeyWordSize = 61;
inline constexpr std::size_t kTextIndexKeyTailSize = 4;
int CompareTextIndexKeys(const platform::TLocaleCollator* collator, std::span<const std::uint8_t> a,
                         std::span<const std::uint8_t> b, std::size_t length);

}  // namespace kura
