/*
 * Tests splitting and matching, mostly with DefaultTextIndexSettings under byte order (locale 0),
 * plus a small custom table and the Japanese locale. Split results are compared as text built by
 * Listed. Each search case splits its search text as a search and its value as a value, then
 * checks both TextSearchMatches and TextOccurrences on the resulting words.
 */
#include "engine/expr/text_search.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kura {
namespace {

constexpr std::uint32_t kJapanese = 0x0411;

// The words as "text:count", in list order.
std::string Listed(const std::vector<TTextWord>& words) {
  std::string listed;
  for (const TTextWord& word : words) {
    if (!listed.empty()) listed += ' ';
    listed += word.text + ':' + std::to_string(word.occurrences);
  }
  return listed;
}

// Splits with the default settings under locale 0, with no filter unless one is given.
std::vector<TTextWord> Split(std::string_view text, TWordSource source, const TTokenFilter& tokenFilter = {}) {
  return SplitTextWords(text, source, DefaultTextIndexSettings(), 0, tokenFilter);
}

TEST(TextSearchTest, SplitsIntoSortedWordsWithCounts) {
  using enum TWordSource;
  // 表 95 5C and ソ 83 5C end in a backslash byte, a space character.
  const std::string hyou = "\x95\x5C";
  const std::string so = "\x83\x5C";
  struct TCase {
    const char* label;
    std::string text;
    TWordSource source;
    std::string expected;
  };
  // Worked rows: in "double-byte characters stay whole", the 5C trail bytes do not split, so 表ソ
  // and 表 are two distinct words. 表 sorts first because it is a prefix of 表ソ. "upper-cased byte
  // order" puts "_" (0x5F) after "C" (0x43) because "b" and "a" are compared as "B" and "A".
  const TCase cases[] = {
      {"hyphen splits, ! is dropped", "A Red-Dragon!", wsValue, "A:1 Dragon:1 Red:1"},
      {"case ignored in counting", "red, RED and Red", wsValue, "and:1 red:3"},
      {"apostrophe vanishes", "don't", wsValue, "dont:1"},
      {"* splits a value", "drag*on", wsValue, "drag:1 on:1"},
      {"* stays in a search word", "drag* *x", wsSearch, "*x:1 drag*:1"},
      {"underscore and digits", "a_1 b2", wsValue, "a_1:1 b2:1"},
      {"upper-cased byte order", "b a C _", wsValue, "a:1 b:1 C:1 _:1"},
      {"longest word", std::string(70, 'w'), wsValue, std::string(61, 'w') + ":1"},
      {"double-byte characters stay whole", hyou + so + " " + hyou, wsValue, hyou + ":1 " + hyou + so + ":1"},
      {"a character that does not fit ends the word", std::string(60, 'w') + hyou + "x", wsValue,
       std::string(60, 'w') + ":1"},
      {"no words", " ,;! ", wsValue, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Listed(Split(c.text, c.source)), c.expected) << c.label;

  std::string many;
  for (int i = 0; i < 70000; ++i) many += "x ";
  // 70000 occurrences exceed 65535, so the count stops there.
  EXPECT_EQ(Listed(Split(many, wsValue)), "x:65535");
}

TEST(TextSearchTest, TokenFilterDropsWordsUnlessItFails) {
  // "skip" is dropped by the filter. "boom" throws, so it is kept.
  const TTokenFilter filter = [](std::string_view word) {
    if (word == "boom") throw std::runtime_error("hook failed");
    return word != "skip";
  };
  EXPECT_EQ(Listed(Split("keep skip boom", TWordSource::wsValue, filter)), "boom:1 keep:1");
}

// found is the expected TextSearchMatches result, and occurrences the expected TextOccurrences
// result.
struct TSearchCase {
  const char* search;
  const char* value;
  bool found;
  std::int64_t occurrences;
};

void ExpectSearches(const TTextIndexSettings& settings, std::uint32_t localeId,
                    const std::initializer_list<TSearchCase>& cases) {
  for (const TSearchCase& c : cases) {
    // Split as a search text, so "*" stays in the search words.
    const auto searchWords = SplitTextWords(c.search, TWordSource::wsSearch, settings, localeId, {});
    const auto valueWords = SplitTextWords(c.value, TWordSource::wsValue, settings, localeId, {});
    EXPECT_EQ(TextSearchMatches(searchWords, valueWords, settings, localeId), c.found)
        << "'" << c.search << "' in '" << c.value << "'";
    EXPECT_EQ(TextOccurrences(searchWords, valueWords, settings, localeId), c.occurrences)
        << "'" << c.search << "' in '" << c.value << "'";
  }
}

TEST(TextSearchTest, MatchesSearchWordsWithTheDefaultSettings) {
  // "the red dragon": "the" is a stop word and is passed over, so 1 + 1 = 2. "red wolf" fails on
  // "wolf" yet still counts "red" once. An empty search has no words, so it matches with 0. "*"
  // against an empty value finds no word, so it fails.
  ExpectSearches(DefaultTextIndexSettings(), 0,
                 {
                     {"the red dragon", "A Red-Dragon!", true, 2},
                     {"drag*", "A Red-Dragon!", true, 1},
                     {"red", "red, RED and Red", true, 3},
                     {"r*", "red rose Red", true, 3},
                     {"dragons*", "A Red-Dragon!", false, 0},
                     {"red wolf", "A Red-Dragon!", false, 1},
                     {"the", "no such words", true, 0},
                     {"", "anything", true, 0},
                     {"the*", "the theme", true, 2},
                     {"*", "a b b", true, 3},
                     {"*", "", false, 0},
                 });
}

TEST(TextSearchTest, UsesTheTablesSettingsAndLocale) {
  TTextIndexSettings settings;
  // Only lower-case letters are kept, only the blank is a space, and "red" is the only stop word.
  settings.stopWords = {"red"};
  settings.spaceChars.set(' ');
  for (unsigned byte = 'a'; byte <= 'z'; ++byte) settings.includeChars.set(byte);
  // "RED the": the upper-case bytes are dropped, leaving only "the", which is no stop word here
  // and matches once. The hyphen is dropped too, so "red-dragon" becomes "reddragon".
  ExpectSearches(settings, 0,
                 {
                     {"RED the", "the red", true, 1},
                     {"reddragon", "red-dragon", true, 1},
                     {"red", "", true, 0},
                 });
  // あい 82 A0 82 A2 and アイ 83 41 83 43: kana type does not count in Japanese.
  ExpectSearches(DefaultTextIndexSettings(), kJapanese,
                 {
                     {"\x83\x41\x83\x43", "\x82\xA0\x82\xA2", true, 1},
                     {"\x83\x41*", "\x82\xA0\x82\xA2 \x83\x41", true, 2},
                     {"ABC", "abc", true, 1},
                 });
  // Under byte order the same kana texts differ, so they do not match.
  ExpectSearches(DefaultTextIndexSettings(), 0, {{"\x83\x41\x83\x43", "\x82\xA0\x82\xA2", false, 0}});
}

}  // namespace
}  // namespace kura
