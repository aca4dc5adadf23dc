/*
 * Encodes and decodes fixed-size short strings: a length byte, the characters, then zero padding.
 */
#include "engine/common/byte_codec.h"

#include <algorithm>
#include <cstring>

namespace kura {

std::string ReadShortString(const std::uint8_t* source, std::size_t capacity) {
  const std::size_t length = std::min<std::size_t>(source[0], capacity);
  return std::string(reinterpret_cast<const char*>(source + 1), length);
}

void WriteShortString(std::uint8_t* target, std::string_view text, std::size_t capacity) {
  // The 255 cap keeps the length within one byte; "abcdefgh" into capacity 5 gives length 5.
  const std::size_t length = std::min({text.size(), capacity, std::size_t{255}});
  target[0] = static_cast<std::uint8_t>(length);
  std::memcpy(target + 1, text.data(), length);
  std::memset(target + 1 + length, 0, capacity - length);
}

}  // namespace kura
