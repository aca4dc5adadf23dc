#pragma once

#include <cstdint>
#include <optional>

// Calendar values shared by the table formats: day numbers of Date fields, milliseconds
// of Time fields and the date-time values of headers (days since 1899-12-30, the time
// of day as the fraction).
namespace kura {

// Day numbers count days of the proleptic Gregorian calendar from 0001-01-01, day 1.
inline constexpr std::int32_t kMinCalendarYear = 1;
inline constexpr std::int32_t kMaxCalendarYear = 9999;
// The day number of 1899-12-30, day 0 of date-time values.
inline constexpr std::int32_t kDateTimeEpochDayNumber = 693594;
inline constexpr std::int32_t kMillisecondsPerDay = 86400000;

struct TCivilDate {
  std::int32_t year = 1;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  friend bool operator==(const TCivilDate&, const TCivilDate&) = default;
};

struct TCivilTime {
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  std::uint32_t millisecond = 0;
  friend bool operator==(const TCivilTime&, const TCivilTime&) = default;
};

struct TCivilDateTime {
  TCivilDate date;
  TCivilTime time;
  friend bool operator==(const TCivilDateTime&, const TCivilDateTime&) = default;
};

// The day number of a valid date of the years 1 to 9999; nullopt for any other.
std::optional<std::int32_t> DayNumberOf(const TCivilDate& date);
// For day numbers of the years 1 to 9999.
TCivilDate CivilDateOf(std::int32_t dayNumber);

// Milliseconds since midnight of a valid time of day; nullopt for any other.
std::optional<std::int32_t> MillisecondsOf(const TCivilTime& time);

// Date-time values: the whole part counts days from 1899-12-30, the fraction is the time
// of day (for values before that day too, as the classic date-time type has it).
double DateTimeOf(std::int32_t dayNumber, std::int32_t millisecondsOfDay);
// Rounded to the nearest millisecond; nullopt outside the years 1 to 9999 (and for
// values that are not numbers), so damaged headers cannot produce nonsense dates.
std::optional<TCivilDateTime> CivilDateTimeOf(double dateTime);

// The local date and time of the host, to the millisecond, as a date-time value.
double CurrentLocalDateTime();

}  // namespace kura
