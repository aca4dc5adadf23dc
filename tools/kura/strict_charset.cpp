/*
 * Wraps the platform's lenient conversions with checks. A conversion counts as faithful when it
 * leaves the number of "?" unchanged. Only when that check fails is the text searched, character
 * by character, for a reason to report.
 */
#include "tools/kura/strict_charset.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/text/charset.h"
#include "tools/kura/text_format_error.h"

namespace kura::tool {
namespace {

// Conversions write "?" for what they cannot convert; a text holds as many question
// marks after a faithful conversion as before. No cp932 trail byte is "?" (0x3F).
template <typename Text>
std::size_t QuestionMarks(const Text& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '?'));
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string CodePointName(std::uint32_t codePoint) {
  char name[16];
  // Prints at least four hex digits: 0x3B1 gives "U+03B1" and 0x1F600 gives "U+1F600".
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

// The reason for the first character of `text` that cp932 lacks.
[[noreturn]] void RefuseFirstCharacterCp932Lacks(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // A high surrogate takes the next unit with it, so a pair converts as one character; a high
    // surrogate at the very end converts alone.
    const std::size_t length = IsHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
    const std::u16string_view character = text.substr(i, length);
    // A literal "?" converts to "?" faithfully, so it is passed over.
    if (character != u"?" && platform::FromUtf16(character, platform::kCp932) == "?") {
      const std::uint32_t codePoint =
          length == 2 ? 0x10000 + ((character[0] - 0xD800u) << 10) + (character[1] - 0xDC00u) : character[0];
      throw ETextFormatError("the character " + QuotedForMessage(platform::Utf16ToUtf8(character)) + " (" +
                             CodePointName(codePoint) + ") has no cp932 form");
    }
    i += length;
  }
  // Reached when no single character fails on its own.
  throw ETextFormatError("holds a character that cp932 lacks");
}

}  // namespace

std::u16string Utf8ToUtf16Strictly(std::string_view utf8) {
  std::u16string text = platform::Utf8ToUtf16(utf8);
  // A round trip that does not give back the input bytes is taken as invalid UTF-8.
  if (platform::Utf16ToUtf8(text) != utf8) throw ETextFormatError("the text is not valid UTF-8");
  return text;
}

std::string Utf8ToCp932Strictly(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16Strictly(utf8);
  std::string cp932 = platform::FromUtf16(text, platform::kCp932);
  if (QuestionMarks(cp932) != QuestionMarks(text)) RefuseFirstCharacterCp932Lacks(text);
  return cp932;
}

std::string Cp932ToUtf8Strictly(std::string_view cp932) {
  std::string utf8 = platform::Cp932ToUtf8(cp932);
  if (QuestionMarks(utf8) != QuestionMarks(cp932)) throw ETextFormatError("the value holds bytes that are no cp932 text");
  return utf8;
}

std::string Utf16ToUtf8Strictly(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A high surrogate followed by a low one is a pair, and both units are passed over; any other
    // surrogate is unpaired.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      throw ETextFormatError("the value holds the unpaired surrogate " + CodePointName(text[i]));
    }
  }
  return platform::Utf16ToUtf8(text);
}

}  // namespace kura::tool
