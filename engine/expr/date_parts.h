#pragma once

#include <cstdint>
#include <optional>

// EXTRACT's parts of Date, Time and Timestamp values, and the split of a number of
// milliseconds into years, days, hours, minutes, seconds and milliseconds.
namespace kura {

// In the order of the EXTRACT operator codes (YEAR first).
enum class TDatePart : std::uint8_t {
  dpYear,
  dpMonth,
  dpWeek,
  dpDay,
  dpDayOfWeek,
  dpDayOfYear,
  dpHour,
  dpMinute,
  dpSecond,
  dpMSecond,
};

// The part of a Date (day number, 0001-01-01 is 1): its calendar parts, 0 for the parts
// of the time of day, DAYOFWEEK 1 (Monday) to 7 (Sunday), DAYOFYEAR from 1, WEEK the
// ISO 8601 week (1 to 53). nullopt for a day number outside the years 1 to 9999.
std::optional<std::int32_t> DatePart(TDatePart part, std::int32_t dayNumber);

// The part of a Time (milliseconds since midnight): the parts of the time of day, 0 for
// every date part. nullopt for a value outside one day.
std::optional<std::int32_t> TimePart(TDatePart part, std::int32_t milliseconds);

// The part of a Timestamp (day number times 86400000 plus the milliseconds of the day,
// as Timestamp fields store it; fractions of a millisecond are dropped): the parts of
// its date and of its time of day as above (day 0, a time without a date, has date parts
// 0). nullopt outside the years 1 to 9999 and for
// a value that is not a number.
std::optional<std::int32_t> TimestampPart(TDatePart part, double milliseconds);

// In the order of the operator codes (YEARSFROMMSECS first).
enum class TDurationPart : std::uint8_t { dpYears, dpDays, dpHours, dpMinutes, dpSeconds, dpMilliseconds };

// One part of `milliseconds` split into years of 365 days, days, hours, minutes, seconds
// and milliseconds, each taken from what the larger parts leave; a negative number gives
// negative parts (the caller truncates a Float to an integer first).
std::int64_t DurationPart(TDurationPart part, std::int64_t milliseconds);

}  // namespace kura
