/*
 * Drives LikeMatches through tables of pattern, value and expected result. It compares bytes in
 * locale 0 and then characters through the collator of kJapanese. The tables cover "%" runs and
 * retries, "_", the escape byte, double-byte cp932 characters taken whole, and equivalences that
 * only the collator grants. Each case reports its label, value and pattern on failure.
 */
#include "engine/expr/like_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kura {
namespace {

// Any locale id other than 0 makes LikeMatches compare characters with that locale's collator.
constexpr std::uint32_t kJapanese = 0x0411;

struct TLikeCase {
  const char* label;
  std::string pattern;
  std::string value;
  bool expected;
  // Most cases run without an escape byte.
  std::optional<char> escape = std::nullopt;
};

void ExpectCases(std::uint32_t localeId, const std::initializer_list<TLikeCase>& cases) {
  for (const TLikeCase& c : cases) {
    EXPECT_EQ(LikeMatches(c.value, c.pattern, c.escape, localeId), c.expected)
        << c.label << ": '" << c.value << "' LIKE '" << c.pattern << "'";
  }
}

TEST(LikeMatchTest, MatchesWildcardsByteForByteInTheDefaultLocale) {
  // Trace of "%ab%ab" on "aabxab": "a" matches, then "b" fails against "a", so the first % takes
  // one character. "ab" then matches and the second % is recorded. "a" fails against "x", and only
  // the second % is retried; it takes "x" before the final "ab" matches.
  ExpectCases(0, {
                     {"% takes a run", "a%c", "abc", true},
                     {"% takes nothing", "a%c", "ac", true},
                     {"% retried further on", "a%c", "abcbc", true},
                     {"% cannot skip the last c", "a%c", "abcb", false},
                     {"_ needs a character", "a_c", "ac", false},
                     {"_ takes one", "a_c", "abc", true},
                     {"_ takes only one", "a_c", "abbc", false},
                     {"% alone, empty value", "%", "", true},
                     {"%% on empty value", "%%", "", true},
                     {"empty pattern, empty value", "", "", true},
                     {"empty pattern, a value", "", "a", false},
                     {"value shorter than the pattern", "a%a", "a", false},
                     {"pattern ends before the value", "a%b", "abba", false},
                     {"retry of the later % only", "%ab%ab", "aabxab", true},
                     {"case counts", "A%", "abc", false},
                     {"many % on a long miss", "%a%a%a%a%b", std::string(300, 'a'), false},
                 });
}

TEST(LikeMatchTest, EscapeMakesTheNextCharacterLiteral) {
  // An escape byte at the very end is compared as an ordinary character. With no escape given, a
  // backslash is literal while "%" remains a wildcard.
  ExpectCases(0, {
                     {"escaped %", "a\\%", "a%", true, '\\'},
                     {"escaped % is no wildcard", "a\\%", "ab", false, '\\'},
                     {"escaped % needs its character", "a\\%", "a", false, '\\'},
                     {"escaped _", "a\\_c", "abc", false, '\\'},
                     {"escaped _ matches itself", "a\\_c", "a_c", true, '\\'},
                     {"escaped escape", "a\\\\", "a\\", true, '\\'},
                     {"trailing escape stands for itself", "a\\", "a\\", true, '\\'},
                     {"no escape given: backslash is literal", "a\\%", "a\\bc", true},
                     {"another escape byte", "a!%%", "a%bc", true, '!'},
                 });
}

// Characters are taken whole, so a trail byte equal to "b" never matches a pattern "b". A lone
// lead byte ending the value is still one character for "_". A lone lead byte ending the pattern
// cannot equal a two-byte value character.
TEST(LikeMatchTest, TakesDoubleByteCharactersWhole) {
  // あ 82 A0, い 82 A2, ッ 83 62 (its trail byte is "b").
  ExpectCases(0, {
                     {"_ takes a double-byte character", "_", "\x82\xA0", true},
                     {"two _ need two characters", "__", "\x82\xA0", false},
                     {"_ between double-byte characters", "\x82\xA0_\x82\xA0", "\x82\xA0\x82\xA2\x82\xA0", true},
                     {"no match on a trail byte", "%b", "\x83\x62", false},
                     {"no match on a trail byte inside", "%b%", "x\x83\x62y", false},
                     {"a real b after it", "%b",
                      "\x83\x62"
                      "b",
                      true},
                     {"% retried a whole character on", "%\x82\xA2", "\x82\xA0\x82\xA2", true},
                     {"lone lead byte ending the value", "a_", "a\x82", true},
                     {"lone lead byte ending the pattern", "%\x82", "\x82\xA0", false},
                 });
}

// Under the collator, different byte sequences can match, yet "a" and "A" still differ.
TEST(LikeMatchTest, ComparesCharactersWithTheLocaleCollator) {
  // ア 83 41, イ 83 43, half-width ｱ B1.
  ExpectCases(kJapanese, {
                             {"hiragana matches katakana", "\x82\xA0%", "\x83\x41\x83\x43", true},
                             {"full width matches half width", "\x83\x41", "\xB1", true},
                             {"_ takes one double-byte character", "_\x82\xA2", "\x83\x41\x83\x43", true},
                             {"case still counts", "a%", "ABC", false},
                             {"a% as in the default locale", "a%c", "abcbc", true},
                             {"escape", "a\\%", "a%", true, '\\'},
                         });
  // The same pair fails in locale 0, where bytes are compared.
  EXPECT_FALSE(LikeMatches("\x83\x41\x83\x43", "\x82\xA0%", std::nullopt, 0)) << "bytes differ in locale 0";
}

}  // namespace
}  // namespace kura
