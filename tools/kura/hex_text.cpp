/*
 * Converts bytes to and from hexadecimal text, two digits per byte with the high nibble first.
 */
#include "tools/kura/hex_text.h"

#include <optional>

#include "tools/kura/text_format_error.h"

namespace kura::tool {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// nullopt for anything but 0-9, a-f or A-F.
std::optional<std::uint8_t> HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::string FormatHex(const TBytes& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // For 0xAB the high nibble gives 'a' and the low nibble gives 'b'.
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

TBytes ParseHex(std::string_view text) {
  // The length is checked before any digit, so "abc" is reported as odd rather than as not
  // hexadecimal. Empty text gives empty bytes.
  if (text.size() % 2 != 0) {
    throw ETextFormatError(QuotedForMessage(text) + " has an odd number of hexadecimal digits");
  }
  TBytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto high = HexDigitValue(text[i]);
    const auto low = HexDigitValue(text[i + 1]);
    // The message quotes the whole text, not the offending digit.
    if (!high || !low) throw ETextFormatError(QuotedForMessage(text) + " is not hexadecimal");
    bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
  }
  return bytes;
}

}  // namespace kura::tool
