/*
 * Checks the two entry points of charset detection: CharsetFromLabel's mapping of labels to
 * converter names, and DetectPageEncoding's order of byte-order mark, header charset, meta prescan
 * and cp932 fallback, through a table of named cases that one parameterised test runs.
 */
#include "platform/browser/page_charset.h"

#include <gtest/gtest.h>

#include "platform/text/charset.h"

namespace kura::platform {
namespace {

TEST(CharsetFromLabel, EveryNameOfCp932GivesTheWindowsConverter) {
  // The last label carries blanks and double quotes, which CharsetFromLabel trims before
  // lower-casing the name and looking it up.
  for (std::string_view label : {"Shift_JIS", "shift-jis", "x-sjis", "SJIS", "MS_Kanji",
                                 "windows-31j", "CP932", " \"Shift_JIS\" "}) {
    EXPECT_EQ(CharsetFromLabel(label), std::string(kCp932)) << label;
  }
}

TEST(CharsetFromLabel, OtherLabelsAreKeptWhenKnown) {
  // A known label comes back lower-cased with its quotes trimmed; an unknown or blank label gives
  // nothing.
  EXPECT_EQ(CharsetFromLabel("EUC-JP"), "euc-jp");
  EXPECT_EQ(CharsetFromLabel("'UTF-8'"), "utf-8");
  EXPECT_EQ(CharsetFromLabel("no-such-charset"), std::nullopt);
  EXPECT_EQ(CharsetFromLabel("  "), std::nullopt);
}

struct DetectionCase {
  const char* name;
  std::string_view bytes;
  std::string_view header;
  std::string_view charset;
  std::size_t bomSize;
};

// The title puts 19 + 1100 bytes in front of the <meta>, so the declaration starts beyond the 1024
// bytes the prescan reads.
const std::string kFarMeta =
    "<html><head><title>" + std::string(1100, 'x') + "</title><meta charset=utf-8>";

// Each case gives the page bytes, the header charset (empty for none), the expected converter name
// and the BOM size. Names from a label come back in lower case; a BOM gives the name written in
// kByteOrderMarks; a UTF-16 meta gives "UTF-8".
const DetectionCase kDetectionCases[] = {
    {"NoDeclarationIsCp932", "<html><body>x</body></html>", "", kCp932, 0},
    {"MetaCharset", "<html><head><meta charset=\"EUC-JP\">", "", "euc-jp", 0},
    {"MetaCharsetUnquotedUpperCase", "<HTML><HEAD><META CHARSET=UTF-8>", "", "utf-8", 0},
    {"MetaHttpEquiv",
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">", "", kCp932, 0},
    {"MetaHttpEquivContentFirst",
     "<META CONTENT='text/html;charset = euc-jp' HTTP-EQUIV='content-type'>", "", "euc-jp", 0},
    {"ContentWithoutHttpEquivIsIgnored", "<meta content=\"text/html; charset=euc-jp\">", "",
     kCp932, 0},
    {"MetaInsideCommentIsIgnored", "<!-- <meta charset=euc-jp> --><p>", "", kCp932, 0},
    {"MetaInsideAttributeValueIsIgnored", "<p title='<meta charset=euc-jp>'>", "", kCp932, 0},
    {"MetaBeyondThePrescanIsIgnored", kFarMeta, "", kCp932, 0},
    {"UnknownMetaFallsToNextMeta", "<meta charset=bogus><meta charset=utf-8>", "", "utf-8", 0},
    {"UnknownMetaIsCp932", "<meta charset=bogus>", "", kCp932, 0},
    {"MetaUtf16MeansUtf8", "<meta charset=utf-16le>", "", "UTF-8", 0},
    {"HeaderBeatsMeta", "<meta charset=euc-jp>", "UTF-8", "utf-8", 0},
    {"UnknownHeaderFallsToMeta", "<meta charset=euc-jp>", "bogus", "euc-jp", 0},
    {"Utf8BomBeatsHeaderAndMeta", "\xEF\xBB\xBF<meta charset=euc-jp>", "Shift_JIS", "UTF-8", 3},
    {"Utf16LeBom", "\xFF\xFE<\0", "", "UTF-16LE", 2},
};

class DetectPageEncodingTest : public testing::TestWithParam<DetectionCase> {};

TEST_P(DetectPageEncodingTest, ChoosesTheCharset) {
  const DetectionCase& c = GetParam();
  const PageEncoding encoding = DetectPageEncoding(c.bytes, c.header);
  EXPECT_EQ(encoding.charset, c.charset);
  EXPECT_EQ(encoding.bomSize, c.bomSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectPageEncodingTest, testing::ValuesIn(kDetectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kura::platform
