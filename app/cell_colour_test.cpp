#include "app/cell_colour.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/charset.h"

namespace questlist {
namespace {

using std::chrono::April;
using std::chrono::year;

std::string Cp932(std::string_view utf8) { return kura::platform::Utf8ToCp932(utf8); }

constexpr std::chrono::year_month_day kToday = year(2010) / April / 10;
constexpr std::optional<TTextColour> kNone;
constexpr std::optional<TTextColour> kRed = TTextColour::tcRed;
constexpr std::optional<TTextColour> kBlue = TTextColour::tcBlue;

struct ColourCase {
  const char* text;  // UTF-8
  std::optional<TTextColour> expected;
};

TEST(CellTextColour, ColoursValuesInBlueGreenRedOrder) {
  EXPECT_EQ(static_cast<std::uint32_t>(TTextColour::tcRed), 255u);
  EXPECT_EQ(static_cast<std::uint32_t>(TTextColour::tcBlue), 16711680u);
}

TEST(CellTextColour, ComparesTheConditionWithTheOwnHR) {
  const ColourCase cases[] = {
      {"HR51以上", kRed},    {"HR31以上", kNone},   {"HR40以上", kNone},
      {"HR30以下", kBlue},   {"HR40以下", kNone},   {"HR50以下", kNone},
      {"HR31～50", kNone},   {"HR41～50", kBlue},   {"HR20～30", kBlue},
      {"HR40～40", kNone},   {"HR31～", kBlue},     // a missing upper bound reads as 0
      {"HR以上", kNone},     {"HR以下", kBlue},     // no digits read as 0
      {"51以上", kNone},     {"ランク51以上", kNone},  // no "HR"
      {"HR31以上 HR10以下", kNone},  // the first word decides
      {"HR51以下 HR31以上", kNone},
      {"HR51 以上", kNone},  // digits must touch the word
      {"HR99999999999以上", kNone},  // beyond 32 bits reads as 0
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(CellTextColour("Jyouken", Cp932(c.text), 40, kToday), c.expected) << c.text;
  }
}

TEST(CellTextColour, LeavesConditionsAloneWithoutAnOwnHR) {
  for (const char* text : {"HR51以上", "HR30以下", "HR41～50"}) {
    EXPECT_EQ(CellTextColour("Jyouken", Cp932(text), 0, kToday), kNone) << text;
  }
}

TEST(CellTextColour, ColoursNamesWhoseDateRangeExcludesToday) {
  const ColourCase cases[] = {
      {"祭2010/04/07～2010/04/21", kNone},
      {"祭2010/04/11～2010/04/21", kRed},
      {"祭2010/04/01～2010/04/09", kRed},
      {"祭2010/04/01～2010/04/10", kNone},  // both ends inclusive
      {"祭2010/04/10～2010/04/21", kNone},
      {"祭  2010/4/1～2010/4/9", kRed},      // one-digit parts, spaces before
      {"祭2010/04/01～2010/04/09 延長", kRed},  // only ten bytes after the mark
      {"2010/4/7～2010/4/9", kNone},         // the window before the mark takes the mark
      {"ぶらり旅～その2", kNone},            // no dates
      {"祭2010/04/07～", kNone},
      {"祭2010/13/07～2010/04/21", kNone},   // no such month
      {"祭2010/02/30～2010/04/21", kNone},   // no such day
      {"祭2010-04-07～2010-04-21", kNone},
      {"祭  10/04/07～2010/04/21", kNone},  // the year has four digits
      {"名前だけのクエスト", kNone},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(CellTextColour("QName", Cp932(c.text), 40, kToday), c.expected) << c.text;
  }
}

TEST(CellTextColour, ColoursOnlyTheTwoFieldsByTheirExactNames) {
  const std::string condition = Cp932("HR51以上");
  const std::string name = Cp932("祭2010/04/11～2010/04/21");
  EXPECT_EQ(CellTextColour("Jyouken", condition, 40, kToday), kRed);
  EXPECT_EQ(CellTextColour("QName", name, 40, kToday), kRed);
  EXPECT_EQ(CellTextColour("jyouken", condition, 40, kToday), kNone);
  EXPECT_EQ(CellTextColour("qname", name, 40, kToday), kNone);
  EXPECT_EQ(CellTextColour("QName", condition, 40, kToday), kNone);
  EXPECT_EQ(CellTextColour("Irai", condition, 40, kToday), kNone);
}

}  // namespace
}  // namespace questlist
