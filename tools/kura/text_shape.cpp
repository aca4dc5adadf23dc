/*
 * Matches a text against a fixed-length pattern. HasShape refuses any length mismatch, then
 * compares position by position through Matches, where '9' and 'X' stand for digit classes and
 * every other character stands for itself.
 */
#include "tools/kura/text_shape.h"

namespace kura::tool {
namespace {

bool IsDecimalDigit(char character) { return character >= '0' && character <= '9'; }

bool IsHexDigit(char character) {
  return IsDecimalDigit(character) || (character >= 'a' && character <= 'f') ||
         (character >= 'A' && character <= 'F');
}

bool Matches(char character, char shape) {
  switch (shape) {
    case '9':
      return IsDecimalDigit(character);
    case 'X':
      return IsHexDigit(character);
    default:
      return character == shape;
  }
}

}  // namespace

bool HasShape(std::string_view text, std::string_view shape) {
  // An empty text matches only an empty shape.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!Matches(text[i], shape[i])) return false;
  }
  return true;
}

}  // namespace kura::tool
