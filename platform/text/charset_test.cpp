#include "platform/text/charset.h"

#include <gtest/gtest.h>

namespace kura::platform {
namespace {

// "ソ" is 83 5C in cp932: its trail byte is the ASCII backslash.
const std::string kSo = "\x83\x5C";

TEST(FindCp932, NeverMatchesOnATrailByte) {
  EXPECT_EQ(FindCp932(kSo, "\\"), std::string_view::npos);
  EXPECT_EQ(FindCp932(kSo + "\\", "\\"), 2u);
  EXPECT_EQ(FindCp932("a" + kSo + "a", kSo), 1u);
}

TEST(FindCp932, EmptyAndOversizedNeedlesAreNeverFound) {
  EXPECT_EQ(FindCp932("abc", ""), std::string_view::npos);
  EXPECT_EQ(FindCp932("ab", "abc"), std::string_view::npos);
  EXPECT_EQ(FindCp932("", "a"), std::string_view::npos);
}

TEST(FindCp932, StartsAtTheGivenOffset) {
  EXPECT_EQ(FindCp932("abab", "ab", 1), 2u);
  EXPECT_EQ(FindCp932("abab", "ab", 3), std::string_view::npos);
}

TEST(Charset, Cp932RoundTripsThroughUtf8) {
  const std::string cp932 = "\x83\x5C\x81\x60" "A\xB1";  // ソ～A and half-width ｱ
  const std::string utf8 = Cp932ToUtf8(cp932);
  EXPECT_EQ(utf8, "\xE3\x82\xBD\xEF\xBD\x9E" "A\xEF\xBD\xB1");
  EXPECT_EQ(Utf8ToCp932(utf8), cp932);
}

TEST(Charset, InvalidBytesAndUnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Cp932ToUtf8("a\x83"), "a?");                // a lead byte cut off at the end
  EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80" "b"), "a?b");  // an emoji has no cp932 form
}

TEST(Charset, LookAlikesTakeTheirWindowsCp932Form) {
  EXPECT_EQ(Utf8ToCp932("\xE3\x80\x9C"), "\x81\x60");  // wave dash U+301C -> "～"
  EXPECT_EQ(Utf8ToCp932("\xE2\x88\x92"), "\x81\x7C");  // minus sign U+2212 -> "－"
}

TEST(Charset, ConvertsOtherJapaneseCharsets) {
  EXPECT_EQ(FromUtf8("\xE3\x82\xBD", "EUC-JP"), "\xA5\xBD");
  EXPECT_EQ(ToUtf8("\xA5\xBD", "EUC-JP"), "\xE3\x82\xBD");
  EXPECT_EQ(ToUtf8("\x83\x5C", "Shift_JIS"), "\xE3\x82\xBD");
}

TEST(Charset, UnknownCharsetsAreReported) {
  EXPECT_FALSE(IsKnownCharset("no-such-charset"));
  EXPECT_TRUE(IsKnownCharset("utf-8"));
  EXPECT_THROW(ToUtf8("a", "no-such-charset"), ECharsetError);
}

}  // namespace
}  // namespace kura::platform
