/*
 * Converts between civil dates and day numbers counted from 0001-01-01, between times of day and
 * milliseconds, and between those pairs and floating date-time values whose whole part counts days
 * from day number 693594. The chrono calendar types do the calendar arithmetic. DayNumberOf also
 * serves as the range and validity check when a date-time is turned back into civil parts.
 * CurrentLocalDateTime reads the host clock and feeds it through the same conversions.
 */
#include "engine/storage/formats/calendar.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace kura {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr std::int32_t kMillisecondsPerSecond = 1000;
constexpr std::int32_t kMillisecondsPerMinute = 60 * kMillisecondsPerSecond;
constexpr std::int32_t kMillisecondsPerHour = 60 * kMillisecondsPerMinute;

// Day 1 of the day numbering, as a count of the clock's days.
const sys_days kDayNumberOrigin = sys_days{year{1} / 1 / 1} - days{1};

// Expects 0 to 86399999; hours are not wrapped, so a full day would give hour 24.
TCivilTime CivilTimeOf(std::int64_t milliseconds) {
  return TCivilTime{
      .hour = static_cast<std::uint32_t>(milliseconds / kMillisecondsPerHour),
      .minute = static_cast<std::uint32_t>(milliseconds / kMillisecondsPerMinute % 60),
      .second = static_cast<std::uint32_t>(milliseconds / kMillisecondsPerSecond % 60),
      .millisecond = static_cast<std::uint32_t>(milliseconds % kMillisecondsPerSecond),
  };
}

}  // namespace

std::optional<std::int32_t> DayNumberOf(const TCivilDate& date) {
  // The range check comes first, so only years 1 to 9999 reach chrono validation.
  if (date.year < kMinCalendarYear || date.year > kMaxCalendarYear) return std::nullopt;
  const year_month_day civil{year{date.year}, month{date.month}, day{date.day}};
  // ok() rejects days the month lacks, such as 2000-02-30 or 1900-02-29.
  if (!civil.ok()) return std::nullopt;
  return static_cast<std::int32_t>((sys_days{civil} - kDayNumberOrigin).count());
}

TCivilDate CivilDateOf(std::int32_t dayNumber) {
  // No range check here; callers keep dayNumber within the supported years.
  const year_month_day civil{kDayNumberOrigin + days{dayNumber}};
  return TCivilDate{.year = static_cast<int>(civil.year()),
                    .month = static_cast<unsigned>(civil.month()),
                    .day = static_cast<unsigned>(civil.day())};
}

std::optional<std::int32_t> MillisecondsOf(const TCivilTime& time) {
  // 23:59:59.999 is the largest accepted time and gives 86399999.
  if (time.hour > 23 || time.minute > 59 || time.second > 59 || time.millisecond > 999) return std::nullopt;
  return static_cast<std::int32_t>(time.hour * kMillisecondsPerHour + time.minute * kMillisecondsPerMinute +
                                   time.second * kMillisecondsPerSecond + time.millisecond);
}

double DateTimeOf(std::int32_t dayNumber, std::int32_t millisecondsOfDay) {
  const double wholeDays = static_cast<double>(dayNumber - kDateTimeEpochDayNumber);
  const double fraction = static_cast<double>(millisecondsOfDay) / kMillisecondsPerDay;
  // Before day 0 the fraction is subtracted, so it still reads as the time of day: day number
  // 693593 at 21600000 ms gives -1 - 0.25 = -1.25.
  return wholeDays < 0 ? wholeDays - fraction : wholeDays + fraction;
}

std::optional<TCivilDateTime> CivilDateTimeOf(double dateTime) {
  // The bounds lie one day beyond the first and last supported days. The lower one works out to
  // -693594, which is 0000-12-31, and the strict comparison excludes it.
  const double firstDay = static_cast<double>(*DayNumberOf({kMinCalendarYear, 1, 1}) - kDateTimeEpochDayNumber) - 1;
  const double lastDay = static_cast<double>(*DayNumberOf({kMaxCalendarYear, 12, 31}) - kDateTimeEpochDayNumber) + 1;
  // Written as a negated conjunction so that NaN, which fails both comparisons, is rejected too.
  if (!(dateTime > firstDay && dateTime < lastDay)) return std::nullopt;
  // The fraction is the time of day on both sides of day 0: -1.25 is 1899-12-29 06:00.
  double wholeDays = std::trunc(dateTime);
  auto milliseconds = static_cast<std::int64_t>(std::llround(std::fabs(dateTime - wholeDays) * kMillisecondsPerDay));
  // Rounding can reach a full day. For 40178.999999999, about 86399999.91 ms rounds to 86400000
  // and carries into day 40179 at midnight; the carry goes away from zero on either side.
  if (milliseconds >= kMillisecondsPerDay) {
    milliseconds -= kMillisecondsPerDay;
    wholeDays += dateTime < 0 ? -1 : 1;
  }
  const auto dayNumber = static_cast<std::int32_t>(wholeDays) + kDateTimeEpochDayNumber;
  // A carry at either end can step outside the years 1 to 9999, for example to 0000-12-31, and
  // this recheck rejects it.
  if (!DayNumberOf(CivilDateOf(dayNumber))) return std::nullopt;
  return TCivilDateTime{.date = CivilDateOf(dayNumber), .time = CivilTimeOf(milliseconds)};
}

double CurrentLocalDateTime() {
  timespec now{};
  // Wall-clock time; tv_nsec / 1000000 gives the millisecond, from 0 to 999.
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  const TCivilDate date{.year = local.tm_year + 1900,
                        .month = static_cast<std::uint32_t>(local.tm_mon + 1),
                        .day = static_cast<std::uint32_t>(local.tm_mday)};
  // A leap second is folded into the second before it.
  const TCivilTime time{.hour = static_cast<std::uint32_t>(local.tm_hour),
                        .minute = static_cast<std::uint32_t>(local.tm_min),
                        .second = static_cast<std::uint32_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                        .millisecond = static_cast<std::uint32_t>(now.tv_nsec / 1'000'000)};
  // An invalid local date falls back to day 0 of date-time values, and an invalid time to
  // midnight.
  return DateTimeOf(DayNumberOf(date).value_or(kDateTimeEpochDayNumber), MillisecondsOf(time).value_or(0));
}

}  // namespace kura
