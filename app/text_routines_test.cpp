#include "app/text_routines.h"

#include <string>

#include <gtest/gtest.h>

namespace questlist {
namespace {

// cp932 characters whose trail byte is an ASCII character.
const std::string kSo = "\x83\x5C";  // ソ: trail byte "\"
const std::string kMi = "\x83\x7E";  // ミ: trail byte "~"
const std::string kA = "\x83\x41";   // ア: trail byte "A"
const std::string kDi = "\x83\x61";  // ヂ: trail byte "a"

TEST(CutBefore, ReturnsTheTextBeforeAndKeepsTheTextAfter) {
  struct Case {
    std::string delimiter, source, result, rest;
  } const cases[] = {
      {"</TD>", "a</TD>b</TD>", "a", "b</TD>"},
      {"</TD>", "ab", "", "ab"},
      {"</TD>", "</TD>b", "", "b"},
      {"\\", kSo + "x\\y", kSo + "x", "y"},  // never at the trail byte of ソ
  };
  for (const Case& c : cases) {
    std::string source = c.source;
    EXPECT_EQ(CutBefore(c.delimiter, source), c.result) << c.source;
    EXPECT_EQ(source, c.rest) << c.source;
  }
}

TEST(CutAfter, ReturnsTheTextAfterOrTheWholeText) {
  EXPECT_EQ(CutAfter("<TR", "x<TRy<TRz"), "y<TRz");
  EXPECT_EQ(CutAfter("<TR", "xyz"), "xyz");
  EXPECT_EQ(CutAfter("\\", kSo + "a"), kSo + "a");
  EXPECT_EQ(CutAfter("", "xyz"), "xyz");
}

TEST(CountOccurrences, CountsOccurrencesJoinedByDeletion) {
  EXPECT_EQ(CountOccurrences("ab", "aabb"), 2);
  EXPECT_EQ(CountOccurrences("a", "banana"), 3);
  EXPECT_EQ(CountOccurrences("x", "abc"), 0);
  EXPECT_EQ(CountOccurrences("\\", kSo + kSo), 0);
}

TEST(CountOccurrences, RejectsAnEmptySubstringOrText) {
  for (const auto& [substring, text] : {std::pair{"", "abc"}, std::pair{"a", ""}}) {
    try {
      CountOccurrences(substring, text);
      ADD_FAILURE() << "no error for \"" << substring << "\" in \"" << text << "\"";
    } catch (const ETextRoutineError& error) {
      EXPECT_EQ(error.what(), kCountTextError);
    }
  }
}

TEST(PosNoCase, IgnoresTheCaseOfAsciiLettersOnly) {
  EXPECT_EQ(PosNoCase("tr", "<TR>"), 2u);
  EXPECT_EQ(PosNoCase("TR", "<tr>"), 2u);
  EXPECT_EQ(PosNoCase("z", "abc"), 0u);
  EXPECT_EQ(PosNoCase("", "abc"), 0u);
  // The trail byte "a" of ヂ is not a letter: ヂ never matches ア.
  EXPECT_EQ(PosNoCase(kA, kDi), 0u);
  EXPECT_EQ(PosNoCase(kDi, "x" + kDi), 2u);
  EXPECT_EQ(PosNoCase("a", kDi + "A"), 3u);
}

TEST(RemoveDelimited, RemovesSpansAndGivesEmptyTextOnItsErrors) {
  struct Case {
    std::string text, opening, closing, expected;
  } const cases[] = {
      {"a<B>b</B>c", "<", ">", "abc"},
      {"a<b", "<", ">", "a"},          // unclosed: the rest is lost
      {"", "<", ">", ""},              // counting in an empty text fails
      {"plain", "<", ">", "plain"},
      {"a>b", "<", ">", "a>b"},
      {"x<a<b>c>y", "<", ">", "x"},    // nested openings are not paired
      {"<a><b>", "<", ">", ""},
      {"xSTARTyendz", "start", "END", "xz"},  // delimiters ignore case
      {"a<b>c", "<", "<<", ""},        // one delimiter holds the other
      {"a<b>c", "<<", "<", ""},
      {"a<b>c", "", ">", ""},          // an empty opening cannot be counted
      {"a<b>c", "<", "", "a"},         // an empty closing is never found
      {kSo + "<" + kMi + ">" + kA, "<", ">", kSo + kA},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveDelimited(c.text, c.opening, c.closing), c.expected)
        << c.text << " " << c.opening << " " << c.closing;
  }
}

TEST(StripTags, RemovesAngleBracketSpans) {
  EXPECT_EQ(StripTags("a<B>b</B>c"), "abc");
  EXPECT_EQ(StripTags("a<b"), "a");
  EXPECT_EQ(StripTags(""), "");
  EXPECT_EQ(StripTags("no tags"), "no tags");
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  EXPECT_EQ(ReplaceAll("A<BR>B<BR>", "<BR>", "/"), "A/B/");
  EXPECT_EQ(ReplaceAll("A<br>B", "<BR>", "/"), "A<br>B");
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(ReplaceAll(kMi + "~", "~", "\x81\x60"), kMi + "\x81\x60");  // ミ keeps its "~"
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(ToHalfWidth, MapsTheTextUpToItsFirstNul) {
  EXPECT_EQ(ToHalfWidth("\x82\x6B\x82\x75\x82\x50"), "LV1");  // ＬＶ１
  EXPECT_EQ(ToHalfWidth(std::string("\x82\x60\0\x82\x60", 5)), "A");
  EXPECT_EQ(ToHalfWidth(""), "");
}

TEST(FilterDigitKey, PassesDigitsBackspaceAndAllowedKeysOnly) {
  struct Case {
    char key;
    std::string allowed;
    bool passes;
  } const cases[] = {
      {'0', "", true},  {'9', "", true},   {'\b', "", true}, {'a', "", false},
      {'-', "", false}, {'\r', "", false}, {'\x1B', "", false}, {'\t', "", false},
      {'-', "-.", true}, {'.', "-.", true}, {'+', "-.", false},
  };
  for (const Case& c : cases) {
    char key = c.key;
    FilterDigitKey(key, c.allowed);
    EXPECT_EQ(key, c.passes ? c.key : '\0') << static_cast<int>(c.key);
  }
}

}  // namespace
}  // namespace questlist
