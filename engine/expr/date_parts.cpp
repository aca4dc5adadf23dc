#include "engine/expr/date_parts.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/storage/formats/calendar.h"

namespace kura {
namespace {

constexpr std::int32_t kMillisecondsPerSecond = 1000;
constexpr std::int32_t kMillisecondsPerMinute = 60 * kMillisecondsPerSecond;
constexpr std::int32_t kMillisecondsPerHour = 60 * kMillisecondsPerMinute;

const std::int32_t kLastDayNumber = *DayNumberOf({kMaxCalendarYear, 12, 31});

bool IsCalendarDay(std::int32_t dayNumber) { return dayNumber >= 1 && dayNumber <= kLastDayNumber; }

std::int32_t FirstDayOfYear(std::int32_t year) { return *DayNumberOf({year, 1, 1}); }

// Day 1, 0001-01-01 of the proleptic Gregorian calendar, is a Monday.
std::int32_t DayOfWeek(std::int32_t dayNumber) { return (dayNumber - 1) % 7 + 1; }

// ISO 8601: a week belongs to the year that holds its Thursday, and week 1 is the one
// with the year's first Thursday (the week of 4 January). So 1 January can fall in week
// 52 or 53 of the year before and 29 to 31 December in week 1 of the year after.
std::int32_t IsoWeek(std::int32_t dayNumber) {
  const std::int32_t thursday = dayNumber - DayOfWeek(dayNumber) + 4;
  return (thursday - FirstDayOfYear(CivilDateOf(thursday).year)) / 7 + 1;
}

std::int32_t TimeOfDayPart(TDatePart part, std::int32_t millisecondsOfDay) {
  switch (part) {
    case TDatePart::dpHour:
      return millisecondsOfDay / kMillisecondsPerHour;
    case TDatePart::dpMinute:
      return millisecondsOfDay / kMillisecondsPerMinute % 60;
    case TDatePart::dpSecond:
      return millisecondsOfDay / kMillisecondsPerSecond % 60;
    case TDatePart::dpMSecond:
    default:  // PartOf sends the date parts elsewhere
      return millisecondsOfDay % kMillisecondsPerSecond;
  }
}

std::int32_t CalendarPart(TDatePart part, std::int32_t dayNumber) {
  const TCivilDate date = CivilDateOf(dayNumber);
  switch (part) {
    case TDatePart::dpYear:
      return date.year;
    case TDatePart::dpMonth:
      return static_cast<std::int32_t>(date.month);
    case TDatePart::dpWeek:
      return IsoWeek(dayNumber);
    case TDatePart::dpDay:
      return static_cast<std::int32_t>(date.day);
    case TDatePart::dpDayOfWeek:
      return DayOfWeek(dayNumber);
    case TDatePart::dpDayOfYear:
    default:  // PartOf sends the parts of the time of day elsewhere
      return dayNumber - FirstDayOfYear(date.year) + 1;
  }
}

// A part of the time of day, or a date part of `dayNumber` (0 without a date).
std::int32_t PartOf(TDatePart part, std::optional<std::int32_t> dayNumber, std::int32_t millisecondsOfDay) {
  if (part >= TDatePart::dpHour) return TimeOfDayPart(part, millisecondsOfDay);
  return dayNumber ? CalendarPart(part, *dayNumber) : 0;
}

}  // namespace

std::optional<std::int32_t> DatePart(TDatePart part, std::int32_t dayNumber) {
  if (!IsCalendarDay(dayNumber)) return std::nullopt;
  return PartOf(part, dayNumber, 0);
}

std::optional<std::int32_t> TimePart(TDatePart part, std::int32_t milliseconds) {
  if (milliseconds < 0 || milliseconds >= kMillisecondsPerDay) return std::nullopt;
  return PartOf(part, std::nullopt, milliseconds);
}

std::optional<std::int32_t> TimestampPart(TDatePart part, double milliseconds) {
  // The range check comes first so that the conversion to an integer is defined.
  const double whole = std::floor(milliseconds);
  if (!(whole >= 0 && whole < (static_cast<double>(kLastDayNumber) + 1) * kMillisecondsPerDay)) return std::nullopt;
  const auto value = static_cast<std::int64_t>(whole);
  const auto day = static_cast<std::int32_t>(value / kMillisecondsPerDay);
  // Day 0 holds a time without a date: its date parts are 0, as a Time's are.
  return PartOf(part, day == 0 ? std::nullopt : std::optional(day), static_cast<std::int32_t>(value % kMillisecondsPerDay));
}

std::int64_t DurationPart(TDurationPart part, std::int64_t milliseconds) {
  static constexpr std::array<std::int64_t, 6> kUnitMilliseconds = {31'536'000'000, 86'400'000, 3'600'000,
                                                                    60'000,         1'000,      1};
  const auto index = static_cast<std::size_t>(part);
  std::int64_t rest = milliseconds;
  for (std::size_t larger = 0; larger < index; ++larger) rest %= kUnitMilliseconds[larger];
  return rest / kUnitMilliseconds[index];
}

}  // namespace kura
