/*
 * Checks CompareTexts on a table of cases, under byte order (locale 0) and under kJapanese, and
 * checks that an unlisted locale throws. Each row is run twice, the second time with the texts
 * swapped and the expected result negated. A row expecting 0 therefore checks equality in both
 * directions, and any other row checks that the comparison is antisymmetric.
 */
#include "engine/expr/text_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/locales.h"

namespace kura {
namespace {

constexpr std::uint32_t kJapanese = 0x0411;
// Passed as prefixChars to compare the whole of both texts.
constexpr std::size_t kWhole = std::string_view::npos;

// One row: texts a and b, the flags passed to CompareTexts, and the result expected when a is
// compared with b.
struct TCompareCase {
  const char* label;
  std::uint32_t localeId;
  std::string a;
  std::string b;
  bool ignoreCase;
  std::size_t prefixChars;
  int expected;
};

// Worked orders from the rows: 'B' (0x42) sorts before 'a' (0x61) by bytes. With case ignored, 'a'
// becomes 'A' (0x41) and sorts before 'B'. 0x82 sorts after 'z' (0x7A) only when bytes are
// unsigned. The trail byte 0x61 is not upper-cased, so 83 61 stays after 83 41.
TEST(TextCompareTest, ComparesUnderTheLocale) {
  // あ 82 A0, ア 83 41, ャ 83 61 (trail byte "a"), 亜 88 9F, 一 88 EA.
  const TCompareCase cases[] = {
      {"bytes", 0, "abc", "abd", false, kWhole, -1},
      {"a prefix sorts first", 0, "ab", "abc", false, kWhole, -1},
      {"equal", 0, "abc", "abc", false, kWhole, 0},
      {"upper case bytes first", 0, "B", "a", false, kWhole, -1},
      {"bytes are unsigned", 0, "\x82\xA0", "z", false, kWhole, 1},
      {"case ignored", 0, "abc", "ABC", true, kWhole, 0},
      {"case ignored, upper-cased order", 0, "a", "B", true, kWhole, -1},
      {"trail bytes are no letters", 0, "\x83\x61", "\x83\x41", true, kWhole, 1},
      {"letter after a double-byte character", 0, "\x83\x61x", "\x83\x61X", true, kWhole, 0},
      {"prefix of two characters", 0, "abcd", "abXY", false, 2, 0},
      {"prefix of three characters", 0, "abcd", "abXY", false, 3, 1},
      {"prefix longer than a text", 0, "a", "ab", false, 2, -1},
      {"prefix counts double-byte characters", 0, "\x82\xA0x", "\x82\xA0y", false, 1, 0},
      {"prefix with case ignored", 0, "ABcd", "abXY", true, 2, 0},
      {"kana type ignored", kJapanese, "\x82\xA0", "\x83\x41", false, kWhole, 0},
      {"lower case first", kJapanese, "abc", "ABC", false, kWhole, -1},
      {"case ignored in the locale", kJapanese, "abc", "ABC", true, kWhole, 0},
      {"kanji by reading", kJapanese, "\x88\x9F", "\x88\xEA", false, kWhole, -1},
      {"locale prefix", kJapanese, "\x83\x41x", "\x82\xA0y", false, 1, 0},
      {"locale prefix longer than a text", kJapanese, "ab", "abc", false, 3, -1},
  };
  for (const TCompareCase& c : cases) {
    EXPECT_EQ(CompareTexts(c.localeId, c.a, c.b, c.ignoreCase, c.prefixChars), c.expected) << c.label;
    // The swapped call must give the negated result, so a comparison that only ever returns -1 or
    // 1 for one argument order fails here.
    EXPECT_EQ(CompareTexts(c.localeId, c.b, c.a, c.ignoreCase, c.prefixChars), -c.expected) << c.label << ", swapped";
  }
}

TEST(TextCompareTest, RefusesAnUnlistedLocale) {
  // The test depends on 0x9999 not being a listed locale.
  EXPECT_THROW(CompareTexts(0x9999, "a", "b", false), platform::ELocaleError);
}

}  // namespace
}  // namespace kura
