#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The fixed text forms of dates and times, independent of the host's locale, in which
// constants of Date, Time and Timestamp fields are written.
namespace kura {

// "year-month-day", each a decimal number, a valid date: the day number (0001-01-01 is 1).
std::optional<std::int32_t> ParseDateText(std::string_view text);

// "hour:minutes[:seconds[.milliseconds]]" with an optional "AM" or "PM" anywhere (any
// letter case); milliseconds since midnight. "12:30 AM" is 00:30, "1:05:07.5 pm" is
// 13:05:07.005.
std::optional<std::int32_t> ParseTimeText(std::string_view text);

// A date, a blank and a time; a time alone (on day zero); or a date alone: milliseconds
// since the start of day 1, as Timestamp fields store them.
std::optional<double> ParseTimestampText(std::string_view text);

}  // namespace kura
