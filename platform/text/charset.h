#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// Character sets at the edges of the engine. Engine texts are cp932 byte strings;
// conversions to and from Unicode go through ICU and happen only where text leaves
// or enters the engine (Qt, the terminal, downloaded pages).
namespace kura::platform {

// The ICU name of cp932. "cp932" and "Shift_JIS" are ambiguous aliases in ICU.
inline constexpr std::string_view kCp932 = "windows-31j";

class ECharsetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for the first byte of a cp932 double-byte character.
constexpr bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Multibyte-aware search in cp932 text: the 0-based offset of the first occurrence of
// `needle` at or after `from` that starts on a character boundary, or npos. An empty
// needle is never found.
std::size_t FindCp932(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// True when ICU knows a converter of this name (IANA and MIME names included).
bool IsKnownCharset(std::string_view charset);

// Bytes in `charset` to UTF-16 / UTF-8. Byte sequences that are invalid in the charset
// become "?". Throws ECharsetError for an unknown charset.
std::u16string ToUtf16(std::string_view bytes, std::string_view charset);
std::string ToUtf8(std::string_view bytes, std::string_view charset);

// UTF-16 / UTF-8 to bytes in `charset`; characters the charset lacks become "?".
std::string FromUtf16(std::u16string_view text, std::string_view charset);
std::string FromUtf8(std::string_view utf8, std::string_view charset);

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);

inline std::string Cp932ToUtf8(std::string_view cp932) { return ToUtf8(cp932, kCp932); }
inline std::string Utf8ToCp932(std::string_view utf8) { return FromUtf8(utf8, kCp932); }

}  // namespace kura::platform
