#include "platform/text/locale_abbreviations.h"

#include <gtest/gtest.h>

namespace kura::platform {
namespace {

TEST(AssignAbbreviations, FollowsLanguageAndCountryCodes) {
  const std::vector<TAbbreviationSource> sources = {
      {0x0C07, "deu", "AUT"},  // given out of identifier order on purpose
      {0x0407, "deu", "DEU"},
      {0x0807, "deu", "CHE"},
      {0x0411, "jpn", "JPN"},
      {0x0409, "eng", "USA"},
      {0x0809, "eng", "GBR"},
      {0x1809, "eng", "IRL"},
      {0x4009, "eng", "IND"},  // "ENI" is taken by Ireland: next letter of its code
      {0x2409, "eng", "029"},  // a region without letters takes the first free A-Z
      {0x0402, "bul", "BGR"},  // only country of its language
      {0x0999, "", "XYZ"},     // no language code: no abbreviation
      {0x0A07, "deu", "PER"},  // "DEP" is reserved
  };
  const std::vector<std::string> expected = {"DEA", "DEU", "DEC", "JPN", "ENU", "ENG",
                                             "ENI", "ENN", "ENA", "BUL", "",    "DEE"};
  EXPECT_EQ(AssignAbbreviations(sources, {"DEP"}), expected);
}

TEST(AssignAbbreviations, LanguagesSharingTwoLettersStayApart) {
  const std::vector<TAbbreviationSource> sources = {
      {0x043B, "sme", "NOR"},
      {0x083B, "sme", "SWE"},
      {0x243B, "smn", "FIN"},
      {0x0C3B, "sme", "FIN"},
  };
  const std::vector<std::string> expected = {"SMN", "SMS", "SMI", "SMF"};
  EXPECT_EQ(AssignAbbreviations(sources, {}), expected);
}

}  // namespace
}  // namespace kura::platform
