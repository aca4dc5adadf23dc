#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text/charset.h"

namespace kura {

// The longest prefix of cp932 `text` of at most `maxBytes` bytes that does not end in
// the middle of a double-byte character.
constexpr std::string_view CutCp932(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = 0;
  while (end < maxBytes) {
    const std::size_t width = platform::IsCp932LeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
    if (end + width > maxBytes) break;
    end += width;
  }
  return text.substr(0, end);
}

}  // namespace kura
