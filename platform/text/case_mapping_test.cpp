/*
 * Checks LocaleUpperCase and LocaleLowerCase through a table over the built-in, Japanese, US
 * English and Turkish locales. The cases cover trail bytes that look like ASCII letters,
 * full-width and Greek letters, letters whose mapped form cp932 cannot hold, byte limits that fall
 * inside a double-byte character, and unlisted locales.
 */
#include "platform/text/case_mapping.h"

#include <gtest/gtest.h>

#include "platform/text/locales.h"

namespace kura::platform {
namespace {

constexpr std::uint32_t kEnglishUS = 0x0409;
constexpr std::uint32_t kJapanese = 0x0411;
constexpr std::uint32_t kTurkish = 0x041F;

// One row is one text under one locale, with its expected upper- and lower-case forms; what names
// the row in failure messages.
struct CaseMappingCase {
  const char* what;
  std::uint32_t localeId;
  std::string text;
  std::string upper;
  std::string lower;
};

TEST(LocaleCaseMapping, MapsLettersAndKeepsDoubleByteCharactersIntact) {
  const CaseMappingCase cases[] = {
      {"ASCII, built-in", kAnsiStandardLocale, "Quest 1a", "QUEST 1A", "quest 1a"},
      // ヂ is 83 61 and ア 83 41: their trail bytes look like "a" and "A".
      {"trail bytes untouched, built-in", kAnsiStandardLocale, "x\x83\x61\x83\x41", "X\x83\x61\x83\x41",
       "x\x83\x61\x83\x41"},
      {"full-width letters untouched, built-in", kAnsiStandardLocale, "\x82\x81\x82\x60",
       "\x82\x81\x82\x60", "\x82\x81\x82\x60"},
      {"trail bytes untouched, linguistic", kJapanese, "x\x83\x61\x83\x41", "X\x83\x61\x83\x41",
       "x\x83\x61\x83\x41"},
      {"full-width letters", kJapanese, "\x82\x81\x82\x60", "\x82\x60\x82\x60", "\x82\x81\x82\x81"},  // ａＡ
      {"Greek", kEnglishUS, "\x83\xBF\x83\x9F", "\x83\x9F\x83\x9F", "\x83\xBF\x83\xBF"},            // αΑ
      {"kanji and half-width katakana stay", kJapanese, "\x8A\xBF\x8E\x9A\xB1" "a", "\x8A\xBF\x8E\x9A\xB1" "A",
       "\x8A\xBF\x8E\x9A\xB1" "a"},
      // Turkish maps i to İ and I to ı, which cp932 lacks: those letters keep their form.
      {"Turkish dotted and dotless i", kTurkish, "iI", "iI", "iI"},
      {"Turkish other letters", kTurkish, "aB", "AB", "ab"},
      {"lone lead byte stays", kEnglishUS, "a\x81", "A\x81", "a\x81"},
  };
  // No limit is passed, so every row maps the whole text.
  for (const CaseMappingCase& c : cases) {
    EXPECT_EQ(LocaleUpperCase(c.localeId, c.text), c.upper) << c.what;
    EXPECT_EQ(LocaleLowerCase(c.localeId, c.text), c.lower) << c.what;
  }
}

TEST(LocaleCaseMapping, CutsOnACharacterBoundary) {
  const std::string text = "ab\x8A\xBF" "c";  // ab漢c
  for (const std::uint32_t localeId : {kAnsiStandardLocale, kJapanese}) {
    // With limit 3, the kanji at offset 2 would end at byte 4, so only "AB" remains; limit 4 holds
    // it exactly.
    EXPECT_EQ(LocaleUpperCase(localeId, text, 3), "AB") << localeId;
    EXPECT_EQ(LocaleUpperCase(localeId, text, 4), "AB\x8A\xBF") << localeId;
    // A zero limit leaves room for no character at all.
    EXPECT_EQ(LocaleUpperCase(localeId, text, 0), "") << localeId;
    // The limit of 5 equals the text's length, so the whole text comes back mapped.
    EXPECT_EQ(LocaleLowerCase(localeId, "AB\x8A\xBF" "C", 5), "ab\x8A\xBF" "c") << localeId;
  }
}

TEST(LocaleCaseMapping, RefusesUnknownLocales) {
  // The locale lookup throws before any character is read.
  EXPECT_THROW(LocaleUpperCase(0x9999, "a"), ELocaleError);
}

}  // namespace
}  // namespace kura::platform
