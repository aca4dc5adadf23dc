/*
 * Checks DatePart, TimePart, TimestampPart and DurationPart against fixed calendar values. It
 * covers weekday, day-of-year and ISO week numbers around year boundaries, and every part of one
 * date, one time and one timestamp built from the same day. It also covers values at and just past
 * the ends of the calendar, which give nullopt, and durations split from years down to
 * milliseconds for a total and its negation. The helpers Day and Ms let each case state its input
 * as a calendar date or a clock time.
 */
#include "engine/expr/date_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/storage/formats/calendar.h"

namespace kura {
namespace {

using enum TDatePart;

// Day number of a civil date. value() throws std::bad_optional_access if DayNumberOf rejects the
// date, so a mistyped test date fails loudly instead of passing a bogus number.
std::int32_t Day(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return DayNumberOf({year, month, day}).value();
}

// Milliseconds since midnight. For example, Ms(13, 5, 7, 250) = ((13*60+5)*60+7)*1000+250 =
// 47,107,250.
constexpr std::int32_t Ms(std::int32_t hour, std::int32_t minute, std::int32_t second, std::int32_t ms) {
  return ((hour * 60 + minute) * 60 + second) * 1000 + ms;
}

TEST(DatePartsTest, WeekdaysAndIsoWeeksOfDates) {
  struct TCase {
    const char* label;
    std::int32_t dayNumber;
    std::int32_t dayOfWeek;
    std::int32_t dayOfYear;
    std::int32_t week;
  };
  // Day of week runs from 1 (Monday) to 7 (Sunday), and week is the ISO week. So early-January
  // days can belong to week 52 or 53 of the year before, and late-December days to week 1 of the
  // next. Day number 1, the first day of the calendar, is a Monday in week 1.
  const TCase cases[] = {
      {"Friday 2010-01-01 in the last week of 2009", Day(2010, 1, 1), 5, 1, 53},
      {"Sunday 2010-01-03", Day(2010, 1, 3), 7, 3, 53},
      {"Monday 2010-01-04 starts week 1", Day(2010, 1, 4), 1, 4, 1},
      {"Wednesday 2008-12-31 in week 1 of 2009", Day(2008, 12, 31), 3, 366, 1},
      {"Sunday 2008-12-28", Day(2008, 12, 28), 7, 363, 52},
      {"Friday 2004-12-31 in week 53", Day(2004, 12, 31), 5, 366, 53},
      {"Monday 2012-12-31 in week 1 of 2013", Day(2012, 12, 31), 1, 366, 1},
      {"the first day", 1, 1, 1, 1},
      {"the last day", Day(9999, 12, 31), 5, 365, 52},
  };
  // Each case checks all three parts, and the label goes into any failure message.
  for (const TCase& c : cases) {
    EXPECT_EQ(DatePart(dpDayOfWeek, c.dayNumber), c.dayOfWeek) << c.label;
    EXPECT_EQ(DatePart(dpDayOfYear, c.dayNumber), c.dayOfYear) << c.label;
    EXPECT_EQ(DatePart(dpWeek, c.dayNumber), c.week) << c.label;
  }
}

TEST(DatePartsTest, PartsOfDatesTimesAndTimestamps) {
  const std::int32_t date = Day(2010, 3, 7);  // a Sunday
  const std::int32_t time = Ms(13, 5, 7, 250);
  // The extra 0.75 is a fraction of a millisecond; the millisecond part must still read 250, so
  // sub-millisecond fractions are dropped.
  const double timestamp = static_cast<double>(date) * kMillisecondsPerDay + time + 0.75;
  struct TCase {
    TDatePart part;
    std::int32_t ofDate;
    std::int32_t ofTime;
    std::int32_t ofTimestamp;
  };
  // A date has no time parts and a time has no date parts, so those read 0 rather than nullopt.
  // 2010-03-07 is day 31+28+7 = 66 of a non-leap year, and it is the Sunday ending ISO week 9.
  const TCase cases[] = {
      {dpYear, 2010, 0, 2010},  {dpMonth, 3, 0, 3},  {dpDay, 7, 0, 7},    {dpWeek, 9, 0, 9},   {dpDayOfWeek, 7, 0, 7},
      {dpDayOfYear, 66, 0, 66}, {dpHour, 0, 13, 13}, {dpMinute, 0, 5, 5}, {dpSecond, 0, 7, 7}, {dpMSecond, 0, 250, 250},
  };
  for (const TCase& c : cases) {
    // The part's numeric code labels each failure.
    const auto label = static_cast<int>(c.part);
    EXPECT_EQ(DatePart(c.part, date), c.ofDate) << label;
    EXPECT_EQ(TimePart(c.part, time), c.ofTime) << label;
    EXPECT_EQ(TimestampPart(c.part, timestamp), c.ofTimestamp) << label;
  }
}

TEST(DatePartsTest, ValuesOutsideTheCalendarHaveNoParts) {
  // Dates run from day 1 to the day number of 9999-12-31, and times from 0 to kMillisecondsPerDay
  // - 1; anything beyond has no parts.
  EXPECT_EQ(DatePart(dpYear, 0), std::nullopt);
  EXPECT_EQ(DatePart(dpYear, Day(9999, 12, 31) + 1), std::nullopt);
  EXPECT_EQ(TimePart(dpHour, -1), std::nullopt);
  EXPECT_EQ(TimePart(dpHour, kMillisecondsPerDay), std::nullopt);
  // NaN, negative and infinite timestamps all give nullopt.
  EXPECT_EQ(TimestampPart(dpHour, std::nan("")), std::nullopt);
  EXPECT_EQ(TimestampPart(dpYear, -1.0), std::nullopt);
  // Day 0 holds a time without a date.
  EXPECT_EQ(TimestampPart(dpYear, kMillisecondsPerDay - 1.0), 0);
  // The last millisecond of day 0 still has time parts: 23:59:59.999.
  EXPECT_EQ(TimestampPart(dpHour, kMillisecondsPerDay - 1.0), 23);
  EXPECT_EQ(TimestampPart(dpYear, std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(TimestampPart(dpDay, kMillisecondsPerDay), 1) << "the start of day 1";
  // The last millisecond of 9999-12-31 is still inside the calendar.
  EXPECT_EQ(TimestampPart(dpMSecond, (Day(9999, 12, 31) + 1.0) * kMillisecondsPerDay - 1), 999);
}

TEST(DatePartsTest, DurationsSplitFromTheLargestUnit) {
  using enum TDurationPart;
  // Each part is what remains after the larger units have taken theirs, so 86,400,000 ms is 1 day
  // and 0 hours.
  EXPECT_EQ(DurationPart(dpDays, 86'400'000), 1);
  EXPECT_EQ(DurationPart(dpHours, 3'600'000), 1);
  EXPECT_EQ(DurationPart(dpHours, 86'400'000), 0) << "the days take it";
  struct TCase {
    TDurationPart part;
    std::int64_t expected;
  };
  // 2 years of 365 days, 3 days, 4 hours, 5 minutes, 6 seconds and 7 ms.
  const std::int64_t total = 2 * 31'536'000'000 + 3 * 86'400'000 + 4 * 3'600'000 + 5 * 60'000 + 6 * 1'000 + 7;
  const TCase cases[] = {{dpYears, 2}, {dpDays, 3}, {dpHours, 4}, {dpMinutes, 5}, {dpSeconds, 6}, {dpMilliseconds, 7}};
  for (const TCase& c : cases) {
    EXPECT_EQ(DurationPart(c.part, total), c.expected) << static_cast<int>(c.part);
    // Negating the total negates every part, so the parts of a negative duration round toward
    // zero: -7 ms rather than 993.
    EXPECT_EQ(DurationPart(c.part, -total), -c.expected) << static_cast<int>(c.part) << ", negative";
  }
}

}  // namespace
}  // namespace kura
