/*
 * Checks day numbering from 0001-01-01, date-time values on both sides of 1899-12-30, rounding
 * that carries into the next day, rejection of out-of-range and NaN inputs, and that the host
 * clock yields a valid date.
 */
#include "engine/storage/formats/calendar.h"

#include <gtest/gtest.h>

#include <limits>

namespace kura {
namespace {

TEST(CalendarTest, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
  EXPECT_EQ(DayNumberOf({1, 1, 1}), 1);
  EXPECT_EQ(DayNumberOf({1, 12, 31}), 365);
  // Day 0 of date-time values.
  EXPECT_EQ(DayNumberOf({1899, 12, 30}), 693594);
  EXPECT_EQ(DayNumberOf({2010, 1, 5}), 733777);
  EXPECT_EQ(DayNumberOf({2000, 2, 30}), std::nullopt);
  // 1900 is not a leap year, since it is divisible by 100 but not by 400.
  EXPECT_EQ(DayNumberOf({1900, 2, 29}), std::nullopt);
  EXPECT_EQ(DayNumberOf({0, 12, 31}), std::nullopt);
  EXPECT_EQ(DayNumberOf({10000, 1, 1}), std::nullopt);
  EXPECT_EQ(CivilDateOf(733777), (TCivilDate{2010, 1, 5}));
  EXPECT_EQ(CivilDateOf(1), (TCivilDate{1, 1, 1}));
}

TEST(CalendarTest, DateTimeValuesCountDaysFrom1899WithTheTimeAsFraction) {
  EXPECT_EQ(DateTimeOf(693594, 0), 0.0);
  EXPECT_EQ(DateTimeOf(693594 + 40178, 64800000), 40178.75);
  // Before day 0 the fraction is subtracted: -1 - 0.25.
  EXPECT_EQ(DateTimeOf(693593, 21600000), -1.25);  // 1899-12-29 06:00

  EXPECT_EQ(CivilDateTimeOf(40178.75), (TCivilDateTime{{2009, 12, 31}, {18, 0, 0, 0}}));
  EXPECT_EQ(CivilDateTimeOf(-1.25), (TCivilDateTime{{1899, 12, 29}, {6, 0, 0, 0}}));
  // The remainder rounds to a full day and carries to midnight of the next day.
  EXPECT_EQ(CivilDateTimeOf(40178.999999999), (TCivilDateTime{{2010, 1, 1}, {0, 0, 0, 0}}));
  EXPECT_EQ(CivilDateTimeOf(DateTimeOf(733777, 45296789)), (TCivilDateTime{{2010, 1, 5}, {12, 34, 56, 789}}));
  // Exactly the lower bound, which the strict comparison excludes.
  EXPECT_EQ(CivilDateTimeOf(-693594.0), std::nullopt);  // 0000-12-31
  EXPECT_EQ(CivilDateTimeOf(3e9), std::nullopt);
  EXPECT_EQ(CivilDateTimeOf(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(CalendarTest, CurrentLocalDateTimeIsAValidDate) {
  const auto now = CivilDateTimeOf(CurrentLocalDateTime());
  ASSERT_TRUE(now.has_value());
  // A sanity bound on the host clock.
  EXPECT_GE(now->date.year, 2020);
}

}  // namespace
}  // namespace kura
