/*
 * Tests TLocaleCollator through LocaleCollator. It checks a table of cp932 pairs in both
 * directions and with case ignored, UTF-16 pairs for non-spacing marks and German phone-book
 * order, texts of over 600 bytes, comparisons from several threads at once, and the locales that
 * have no collator.
 */
#include "platform/text/collation.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/locales.h"

namespace kura::platform {
namespace {

using namespace std::string_literals;

constexpr std::uint32_t kEnglishUS = 0x0409;
constexpr std::uint32_t kJapanese = 0x0411;
constexpr std::uint32_t kGerman = 0x0407;

// expected is the result of Compare(a, b) and expectedIgnoringCase that of CompareIgnoringCase(a,
// b); only the case-sensitive result is also checked swapped.
struct CompareCase {
  const char* what;
  std::uint32_t localeId;
  std::string a;
  std::string b;
  int expected;
  int expectedIgnoringCase;
};

TEST(TLocaleCollator, ComparesCp932TextsLinguistically) {
  const CompareCase cases[] = {
      {"lower a before upper B", kEnglishUS, "a", "B", -1, -1},
      {"case counts, lower first", kEnglishUS, "abc", "ABC", -1, 0},
      {"punctuation counts (string sort)", kEnglishUS, "co-op", "coop", -1, -1},
      {"width does not count", kEnglishUS, "\x82\x81\x82\x82\x82\x83", "abc", 0, 0},  // ａｂｃ
      {"prefix first", kEnglishUS, "ab", "abc", -1, -1},
      {"zero bytes count for nothing", kEnglishUS, "abc\0\0"s, "abc", 0, 0},
      // 亜 (88 9F) and 一 (88 EA): Japanese orders kanji by reading, the root order by code point.
      {"Japanese kanji by reading", kJapanese, "\x88\x9F", "\x88\xEA", -1, -1},
      {"other locales kanji by code point", kEnglishUS, "\x88\x9F", "\x88\xEA", 1, 1},
      {"kana before kanji", kJapanese, "\x82\xA0", "\x88\x9F", -1, -1},                 // あ 亜
      {"hiragana and katakana alike", kJapanese, "\x82\xA0", "\x83\x41", 0, 0},          // あ ア
      {"full and half width alike", kJapanese, "\x83\x41", "\xB1", 0, 0},                // ア ｱ
      {"lone lead byte after every character", kJapanese, "ab\x81", "ab\x88\x9F", 1, 1},
      {"undefined byte after every character", kJapanese, "\xFF", "\x88\xEA", 1, 1},
  };
  for (const CompareCase& c : cases) {
    const TLocaleCollator& collator = LocaleCollator(c.localeId);
    EXPECT_EQ(collator.Compare(c.a, c.b), c.expected) << c.what;
    // Swapping the arguments must negate the result, which checks that the comparison is
    // antisymmetric.
    EXPECT_EQ(collator.Compare(c.b, c.a), -c.expected) << c.what;
    EXPECT_EQ(collator.CompareIgnoringCase(c.a, c.b), c.expectedIgnoringCase) << c.what;
  }
}

TEST(TLocaleCollator, IgnoresNonSpacingMarks) {
  EXPECT_EQ(LocaleCollator(kEnglishUS).Compare(u"r\u00E9sum\u00E9", u"resume"), 0);
  // É and e are equal at primary strength, so the 1 comes from the case level placing upper case
  // after lower.
  EXPECT_EQ(LocaleCollator(kEnglishUS).Compare(u"\u00C9", u"e"), 1);  // case still counts
}

TEST(TLocaleCollator, GermanPhoneBookSortsUmlautsAsTwoLetters) {
  // cp932 has no umlauts, so the phone-book order shows in UTF-16 only.
  EXPECT_EQ(LocaleCollator(kGermanPhoneBookLocale).Compare(u"\u00E4", u"ae"), 0);
  EXPECT_EQ(LocaleCollator(kGermanPhoneBookLocale).Compare(u"\u00E4", u"ad"), 1);
  EXPECT_EQ(LocaleCollator(kGerman).Compare(u"\u00E4", u"ad"), -1);
}

TEST(TLocaleCollator, ComparesTextsLongerThanTheStackBuffer) {
  const std::string longText(600, 'x');
  const TLocaleCollator& collator = LocaleCollator(kEnglishUS);
  // The texts differ only in their last letter, and a sorts before b at primary level whatever the
  // case, giving -1.
  EXPECT_EQ(collator.Compare(longText + "a", longText + "B"), -1);
  EXPECT_EQ(collator.Compare(longText, longText), 0);
}

TEST(TLocaleCollator, IsSharedSafelyBetweenThreads) {
  const TLocaleCollator& collator = LocaleCollator(kJapanese);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // Each thread counts into its own slot of mismatches, so the counters need no lock; the
    // collator is the one object all threads share.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // In Japanese, 亜 sorts before 一 by reading, so the first character decides, and the
        // appended number never changes the result.
        if (collator.Compare("\x88\x9F" + std::to_string(i), "\x88\xEA") != -1) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(LocaleCollator, RefusesTheBuiltInAndUnknownLocales) {
  EXPECT_THROW(LocaleCollator(kAnsiStandardLocale), ELocaleError);
  // The first identifier is refused because it has no collator, the second because it is not
  // listed.
  EXPECT_THROW(LocaleCollator(0x9999), ELocaleError);
}

}  // namespace
}  // namespace kura::platform
