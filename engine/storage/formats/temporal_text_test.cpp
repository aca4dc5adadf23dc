/*
 * Checks the three parsers on accepted forms with their exact values and on texts each parser must
 * refuse.
 */
#include "engine/storage/formats/temporal_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kura {
namespace {

TEST(TemporalTextTest, Dates) {
  // 2010-01-05 is day 733777 when 0001-01-01 is day 1, and leading zeros are optional.
  EXPECT_EQ(ParseDateText("2010-01-05"), 733777);
  EXPECT_EQ(ParseDateText("2010-1-5"), 733777);
  EXPECT_EQ(ParseDateText("0001-01-01"), 1);
  // These are refused: other separators, a missing day, 29 February of a non-leap year, month 13,
  // a leading sign, a trailing blank, empty text, "--", a year past the calendar's last, and a
  // year too large for 32 bits.
  for (const std::string text : {"31.12.2009", "2009/12/31", "2009-12", "2009-02-29", "2009-13-01", "-2009-01-01",
                                 "2009-01-01 ", "", "--", "10000-01-01", "99999999999-01-01"}) {
    EXPECT_EQ(ParseDateText(text), std::nullopt) << text;
  }
}

TEST(TemporalTextTest, Times) {
  struct TCase {
    std::string text;
    std::optional<std::int32_t> milliseconds;
  };
  // Each value is hours × 3,600,000 + minutes × 60,000 + seconds × 1000 + milliseconds, so "13:05"
  // gives 46,800,000 + 300,000 = 47,100,000.
  const std::vector<TCase> cases = {
      {"13:05", 47100000},
      {"13:05:07", 47107000},
      {"13:05:07.5", 47107005},
      {"12:30 AM", 1800000},
      {"12:30 PM", 45000000},
      {"1:05:07.5 pm", 47107005},
      {"am 9:15", 33300000},
      {" 23:59:59.999 ", 86399999},
      {"24:00", std::nullopt},
      {"13:00 PM", std::nullopt},
      {"12:60", std::nullopt},
      {"12:30:60", std::nullopt},
      {"12:30:10.1000", std::nullopt},
      {"12", std::nullopt},
      {"12:30.5", std::nullopt},
      {"a:b", std::nullopt},
      {"4294967290:00 PM", std::nullopt},
  };
  for (const TCase& testCase : cases) EXPECT_EQ(ParseTimeText(testCase.text), testCase.milliseconds) << testCase.text;
}

TEST(TemporalTextTest, Timestamps) {
  constexpr double kDay = 86400000.0;
  EXPECT_EQ(ParseTimestampText("2010-01-05 13:05"), 733777 * kDay + 47100000);
  EXPECT_EQ(ParseTimestampText("2010-01-05 1:05 PM"), 733777 * kDay + 47100000);
  EXPECT_EQ(ParseTimestampText("2010-01-05"), 733777 * kDay);
  EXPECT_EQ(ParseTimestampText("13:05"), 47100000.0);
  EXPECT_EQ(ParseTimestampText("2010-01-05 25:00"), std::nullopt);
  EXPECT_EQ(ParseTimestampText("2010-02-30"), std::nullopt);
  EXPECT_EQ(ParseTimestampText("yesterday"), std::nullopt);
}

}  // namespace
}  // namespace kura
