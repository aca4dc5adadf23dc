#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text/charset.h"

// Walking cp932 texts character by character: a lead byte and the byte after it form one
// character, every other byte is a character of its own.
namespace kura {

// The width (1 or 2) of the character that starts at `pos`, which must be below
// text.size(); a lead byte at the very end stands alone, so a walk never leaves the text.
constexpr std::size_t Cp932CharWidth(std::string_view text, std::size_t pos) {
  return platform::IsCp932LeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// The byte offset at which character number `count` (0-based) starts; text.size() when
// the text has no more than `count` characters.
constexpr std::size_t Cp932CharOffset(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (; count > 0 && pos < text.size(); --count) pos += Cp932CharWidth(text, pos);
  return pos;
}

// The number of characters of `text`.
constexpr std::size_t Cp932CharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += Cp932CharWidth(text, pos)) ++count;
  return count;
}

}  // namespace kura
