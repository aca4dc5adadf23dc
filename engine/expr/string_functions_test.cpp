/*
 * Checks the cp932 string functions with tables of labelled cases that mix single-byte text with
 * double-byte characters, whose widths must be respected. One of the constants below has a trail
 * byte equal to b, so the cases can show that searches and trims never match inside a character.
 * The int64 limits check that extreme starts and counts neither wrap nor fail.
 */
#include "engine/expr/string_functions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kura {
namespace {

// あ 82 A0, い 82 A2, う 82 A4; ッ 83 62 has the trail byte "b".
const std::string kA = "\x82\xA0";
const std::string kI = "\x82\xA2";
const std::string kU = "\x82\xA4";
const std::string kSmallTsu = "\x83\x62";

constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInt = std::numeric_limits<std::int64_t>::min();

TEST(StringFunctionsTest, SubstringCountsCharactersFromOne) {
  struct TCase {
    const char* label;
    std::string s;
    std::int64_t start;
    std::optional<std::int64_t> count;
    std::string expected;
  };
  // For "extreme arguments", a start of kMinInt counts as 1 and a count of kMaxInt takes the rest,
  // so the whole text comes back. For "mixed widths", the double-byte character counts as one.
  const TCase cases[] = {
      {"start 0 counts as 1", "abcdef", 0, 2, "ab"},      {"start beyond the end", "abc", 5, std::nullopt, ""},
      {"the rest", "abcdef", 3, std::nullopt, "cdef"},    {"negative count", "abcdef", 2, -1, ""},
      {"count beyond the end", "abcdef", 5, 10, "ef"},    {"extreme arguments", "abc", kMinInt, kMaxInt, "abc"},
      {"double-byte characters", kA + kI + kU, 2, 1, kI}, {"mixed widths", "a" + kA + "b", 2, 2, kA + "b"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Substring(c.s, c.start, c.count), c.expected) << c.label;
}

TEST(StringFunctionsTest, LeftAndRightTakeWholeCharacters) {
  struct TCase {
    std::string s;
    std::int64_t count;
    std::string left;
    std::string right;
  };
  // A count of kMaxInt gives all three characters on both sides. The last row checks that a
  // double-byte character counts as one when taking from either end.
  const TCase cases[] = {
      {"abc", -1, "", ""},
      {"abc", 0, "", ""},
      {"abc", 2, "ab", "bc"},
      {"abc", kMaxInt, "abc", "abc"},
      {"a" + kA + "b", 2, "a" + kA, kA + "b"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(LeftChars(c.s, c.count), c.left) << c.s << " " << c.count;
    EXPECT_EQ(RightChars(c.s, c.count), c.right) << c.s << " " << c.count;
  }
}

TEST(StringFunctionsTest, TrimUsesOnlyTheFirstCharacterOfTheSet) {
  struct TCase {
    const char* label;
    std::string s;
    std::string trimSet;
    TTrimSide side;
    std::string expected;
  };
  // The last two rows trim trailing b. The trail byte of kSmallTsu is not taken as a b, while real
  // b characters after it are walked to and dropped.
  const TCase cases[] = {
      {"x of xy, both sides", "xxaxx", "xy", TTrimSide::tsBoth, "a"},
      {"y is not there", "xxaxx", "y", TTrimSide::tsBoth, "xxaxx"},
      {"leading", "xxaxx", "x", TTrimSide::tsLeading, "axx"},
      {"trailing", "xxaxx", "x", TTrimSide::tsTrailing, "xxa"},
      {"everything", "xxx", "x", TTrimSide::tsBoth, ""},
      {"empty set", "xxaxx", "", TTrimSide::tsBoth, "xxaxx"},
      {"double-byte trim character", kA + kA + "x" + kA, kA + "y", TTrimSide::tsBoth, "x"},
      {"a trail byte is no b", "a" + kSmallTsu, "b", TTrimSide::tsTrailing, "a" + kSmallTsu},
      {"real b after a double-byte character", "a" + kSmallTsu + "bb", "b", TTrimSide::tsTrailing, "a" + kSmallTsu},
  };
  for (const TCase& c : cases) EXPECT_EQ(TrimChar(c.s, c.trimSet, c.side), c.expected) << c.label;
}

TEST(StringFunctionsTest, ReplaceSearchesLeftToRightWithoutOverlap) {
  struct TCase {
    const char* label;
    std::string s;
    std::string from;
    std::string to;
    std::string expected;
  };
  // Replacing a with aa gives aab and does not loop, because the search resumes in the source text
  // after each match.
  const TCase cases[] = {
      {"every occurrence", "abcabc", "b", "XY", "aXYcaXYc"},
      {"no overlap", "aaa", "aa", "b", "ba"},
      {"replacement holding the pattern", "ab", "a", "aa", "aab"},
      {"equal pattern and replacement", "abc", "b", "b", "abc"},
      {"empty pattern", "abc", "", "x", "abc"},
      {"all of it away", "abc", "abc", "", ""},
      {"never from a trail byte", kSmallTsu + "b", "b", "X", kSmallTsu + "X"},
      {"double-byte pattern", kA + kI + kA, kA, "-", "-" + kI + "-"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReplaceAll(c.s, c.from, c.to), c.expected) << c.label;
}

TEST(StringFunctionsTest, PositionAndOccursSkipTrailBytes) {
  struct TCase {
    const char* label;
    std::string needle;
    std::string s;
    std::int64_t position;
    std::int64_t occurs;
  };
  // In kSmallTsu + "ab", the b at the trail byte is skipped, so the match is at byte 3. Two
  // characters come before it, so the position is 3.
  const TCase cases[] = {
      {"found", "c", "abcc", 3, 2},
      {"not found", "z", "abc", 0, 0},
      {"empty needle", "", "abc", 0, 0},
      {"without overlap", "aa", "aaaaa", 1, 2},
      {"not on a trail byte", "b", kSmallTsu + "ab", 3, 1},
      {"position in characters", kI, kA + kA + kI, 3, 1},
  };
  // Each row feeds both functions, since PositionOf and CountOccurrences rest on the same
  // FindCp932 search.
  for (const TCase& c : cases) {
    EXPECT_EQ(PositionOf(c.needle, c.s), c.position) << c.label;
    EXPECT_EQ(CountOccurrences(c.needle, c.s), c.occurs) << c.label;
  }
}

TEST(StringFunctionsTest, RepeatStopsAtTheByteLimit) {
  // npos as the byte limit means only the count ends the loop.
  constexpr std::size_t kNoLimit = std::string::npos;
  EXPECT_EQ(RepeatText("ab", 3, kNoLimit), "ababab");
  EXPECT_EQ(RepeatText("ab", 0, kNoLimit), "");
  EXPECT_EQ(RepeatText("ab", -2, kNoLimit), "");
  EXPECT_EQ(RepeatText("abc", 3, 7), "abcabca");
  // Three copies make 6 bytes, which is over the limit of 5. Cutting to 5 would split the third
  // character, so 4 bytes remain.
  EXPECT_EQ(RepeatText(kA, kMaxInt, 5), kA + kA) << "cut before a character that does not fit";
  // An empty text returns at once; otherwise the loop would run kMaxInt times without ever
  // growing.
  EXPECT_EQ(RepeatText("", kMaxInt, kNoLimit), "");
}

// Two characters but three bytes, since LENGTH counts bytes.
TEST(StringFunctionsTest, LengthCountsBytes) { EXPECT_EQ(TextLength(kA + "a"), 3); }

}  // namespace
}  // namespace kura
