/*
 * Maps the letter case of cp932 text one character at a time. MapCase looks up the locale and cuts
 * the text into one- or two-byte characters. The built-in locale sends each character to the
 * ASCII-only mapper; every other locale sends it to the linguistic mapper. That mapper turns the
 * character into one UTF-16 unit, maps it with ICU under the locale's ICU name, and turns it back
 * into cp932. A character that cannot take that route is appended unchanged, and output stops
 * before the first character that would pass the byte limit.
 */
#include "platform/text/case_mapping.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "platform/text/charset.h"
#include "platform/text/cp932_utf16.h"
#include "platform/text/locales.h"

namespace kura::platform {
namespace {

enum class TLetterCase { kUpper, kLower };

// A lead byte with no byte after it counts as a one-byte character, so a text cut off in
// mid-character is never read past its end.
std::size_t CharacterLength(std::string_view text, std::size_t pos) {
  return IsCp932LeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Setting bit 0x20 folds upper case onto lower, so one range test covers both cases; a byte above
// 0x7F stays above 'z' after the OR.
bool IsAsciiLetter(unsigned char byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

void AppendAsciiMapped(std::string_view character, TLetterCase target, std::string& out) {
  const auto byte = static_cast<unsigned char>(character[0]);
  // Only one-byte characters are mapped, so a trail byte such as the 61 of 83 61 is never changed.
  if (character.size() == 1 && IsAsciiLetter(byte)) {
    out.push_back(static_cast<char>(target == TLetterCase::kUpper ? byte & ~0x20 : byte | 0x20));
  } else {
    out.append(character);
  }
}

bool ChangesCase(char16_t c, TLetterCase target) {
  return u_hasBinaryProperty(c, target == TLetterCase::kUpper ? UCHAR_CHANGES_WHEN_UPPERCASED
                                                              : UCHAR_CHANGES_WHEN_LOWERCASED);
}

// The one code unit of a cp932 character; kNotCp932 when the bytes are none.
char16_t CodeUnitOf(std::string_view character) {
  const auto byte = static_cast<unsigned char>(character[0]);
  if (character.size() == 1 && byte < 0x80) return byte;  // cp932 keeps ASCII as it is
  const TCp932AsUtf16 wide(character);
  return wide.View().size() == 1 ? wide.View()[0] : kNotCp932;
}

void AppendLinguisticallyMapped(std::string_view character, TLetterCase target,
                                const char* icuLocale, std::string& out) {
  const char16_t source = CodeUnitOf(character);
  if (source != kNotCp932 && ChangesCase(source, target)) {
    // A full case mapping yields at most three code units per code unit.
    std::array<UChar, 4> mapped{};
    UErrorCode status = U_ZERO_ERROR;
    const auto map = target == TLetterCase::kUpper ? u_strToUpper : u_strToLower;
    const int32_t length = map(mapped.data(), static_cast<int32_t>(mapped.size()), &source, 1,
                               icuLocale, &status);
    // A failed ICU call, a mapped form too long for the buffer, or AppendAsCp932 returning false
    // all fall through to appending the original bytes.
    if (U_SUCCESS(status) &&
        AppendAsCp932({mapped.data(), static_cast<std::size_t>(length)}, out)) {
      return;
    }
  }
  out.append(character);
}

std::string MapCase(std::uint32_t localeId, std::string_view cp932, std::size_t maxBytes,
                    TLetterCase target) {
  // The lookup runs for the built-in locale and for empty text too, so an identifier FindLocale
  // does not know always throws.
  const TLocaleEntry* locale = FindLocale(localeId);
  if (locale == nullptr) {
    throw ELocaleError("locale " + std::to_string(localeId) + " is not installed");
  }
  std::string result;
  result.reserve(std::min(cp932.size(), maxBytes));
  for (std::size_t pos = 0; pos < cp932.size();) {
    const std::string_view character = cp932.substr(pos, CharacterLength(cp932, pos));
    const std::size_t before = result.size();
    if (localeId == kAnsiStandardLocale) {
      AppendAsciiMapped(character, target, result);
    } else {
      AppendLinguisticallyMapped(character, target, locale->icuLocale.c_str(), result);
    }
    // The character is appended first and then taken back whole. For "ab" plus 漢 (8A BF) with
    // maxBytes 3, the kanji brings the size to 4, so the result is cut back to 2 and "AB" is
    // returned.
    if (result.size() > maxBytes) {
      result.resize(before);
      break;
    }
    pos += character.size();
  }
  return result;
}

}  // namespace

std::string LocaleUpperCase(std::uint32_t localeId, std::string_view cp932, std::size_t maxBytes) {
  return MapCase(localeId, cp932, maxBytes, TLetterCase::kUpper);
}

std::string LocaleLowerCase(std::uint32_t localeId, std::string_view cp932, std::size_t maxBytes) {
  return MapCase(localeId, cp932, maxBytes, TLetterCase::kLower);
}

}  // namespace kura::platform
