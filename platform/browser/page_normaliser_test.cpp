/*
 * Runs NormalisePage over small pages in cp932, EUC-JP and UTF-8, written in lower and in mixed
 * case, with and without header charsets, and compares each result with the serialisation that
 * Expected builds.
 */
#include "platform/browser/page_normaliser.h"

#include <gtest/gtest.h>

namespace kura::platform {
namespace {

// "ソ表～" in each charset; both cp932 characters have the ASCII backslash as trail byte.
constexpr std::string_view kTextCp932 = "\x83\x5C\x95\x5C\x81\x60";
// Every case converts these back to kTextCp932 in its expected output.
constexpr std::string_view kTextEucJp = "\xA5\xBD\xC9\xBD\xA1\xC1";
constexpr std::string_view kTextUtf8 = "\xE3\x82\xBD\xE8\xA1\xA8\xEF\xBD\x9E";

std::string Page(std::string_view head, std::string_view text) {
  return std::string(head) + "<body><table><tr><td>" + std::string(text) +
         "</td><td class=x>b</td></tr></table></body></html>";
}

// Like Page, but with tag and attribute names in mixed case, which the serialiser writes in upper
// case anyway.
std::string PageUpper(std::string_view head, std::string_view text) {
  return std::string(head) + "<Body><TABLE><Tr><TD>" + std::string(text) +
         "</td><TD CLASS=x>b</Td></TR></Table></BODY></HTML>";
}

// Tag names are in upper case, attribute names in lower case, the implied TBODY is added, and no
// HTML tag appears because only the root's inner content is returned.
std::string Expected(std::string_view headInner, std::string_view text) {
  return "<HEAD>" + std::string(headInner) + "</HEAD><BODY><TABLE><TBODY><TR><TD>" +
         std::string(text) + "</TD><TD class=x>b</TD></TR></TBODY></TABLE></BODY>";
}

struct PageCase {
  const char* name;
  std::string page;
  std::string header;
  std::string expected;
};

const std::string kSjisMeta =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";
// In the output the Content-Type value loses its quotes, while the content value, which holds a
// space, keeps them.
const std::string kSjisMetaOut =
    "<META http-equiv=Content-Type content=\"text/html; charset=Shift_JIS\">";

// A known header decides the charset, so HeaderBeatsMeta reads EUC-JP text even though the page
// declares Shift_JIS. Each declaration is kept in the output as the page wrote it.
const PageCase kPageCases[] = {
    {"ShiftJisLowerCase", Page("<html><head>" + kSjisMeta + "</head>", kTextCp932), "",
     Expected(kSjisMetaOut, kTextCp932)},
    {"ShiftJisMixedCase", PageUpper("<HTML><HEAD>" + kSjisMeta + "</HEAD>", kTextCp932), "",
     Expected(kSjisMetaOut, kTextCp932)},
    {"EucJpLowerCase", Page("<html><head><meta charset=euc-jp></head>", kTextEucJp), "",
     Expected("<META charset=euc-jp>", kTextCp932)},
    {"EucJpMixedCase", PageUpper("<HTML><HEAD><META CHARSET=\"EUC-JP\"></HEAD>", kTextEucJp), "",
     Expected("<META charset=EUC-JP>", kTextCp932)},
    {"Utf8LowerCase", Page("<html><head><meta charset=utf-8></head>", kTextUtf8), "",
     Expected("<META charset=utf-8>", kTextCp932)},
    {"Utf8MixedCase", PageUpper("<Html><Head><Meta Charset=UTF-8></Head>", kTextUtf8), "",
     Expected("<META charset=UTF-8>", kTextCp932)},
    {"Utf8Bom", Page("\xEF\xBB\xBF<html>", kTextUtf8), "Shift_JIS", Expected("", kTextCp932)},
    {"NoDeclarationIsCp932", Page("<html>", kTextCp932), "", Expected("", kTextCp932)},
    {"HeaderBeatsMeta", Page("<html><head>" + kSjisMeta + "</head>", kTextEucJp), "EUC-JP",
     Expected(kSjisMetaOut, kTextCp932)},
    {"UnknownHeaderFallsToMeta", Page("<meta charset=euc-jp>", kTextEucJp), "x-unheard-of",
     Expected("<META charset=euc-jp>", kTextCp932)},
    {"UnknownMetaIsCp932", Page("<meta charset=x-unheard-of>", kTextCp932), "",
     Expected("<META charset=x-unheard-of>", kTextCp932)},
    {"CharactersCp932LacksBecomeQuestionMarks",
     Page("<meta charset=utf-8>", "\xF0\x9F\x98\x80&amp;\xC2\xA9"), "",
     Expected("<META charset=utf-8>", "?&amp;?")},
};

class NormalisePageTest : public testing::TestWithParam<PageCase> {};

TEST_P(NormalisePageTest, GivesTheCp932InnerHtml) {
  EXPECT_EQ(NormalisePage(GetParam().page, GetParam().header), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalisePageTest, testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormalisePage, QuestRowMarkersComeOutInUpperCase) {
  const std::string inner =
      NormalisePage("<table><tr><th>h</th></tr><tr><td>1<br>2</td><td>x</td></tr></table>");
  // The first row holds only th cells; the check looks for the data row's markup, in upper case,
  // inside the result.
  EXPECT_NE(inner.find("<TR><TD>1<BR>2</TD><TD>x</TD></TR>"), std::string::npos) << inner;
}

TEST(NormalisePage, RefusesAnOversizedPage) {
  // One byte over kMaxPageBytes, which is enough for the page to be refused.
  const std::string huge(64 * 1024 * 1024 + 1, 'x');
  EXPECT_THROW(NormalisePage(huge), EPageError);
}

}  // namespace
}  // namespace kura::platform
