#pragma once

#include <string>
#include <string_view>

#include "engine/storage/keys/field_value.h"

// Dates and times in the text format: "yyyy-mm-dd", "hh:mm:ss.zzz" and
// "yyyy-mm-dd hh:mm:ss.zzz", zero-padded; the parsers also take a time without ".zzz".
// Values outside the years 1 to 9999 or a day have no text. The functions throw
// ETextFormatError with the reason.
namespace kura::tool {

TDateValue ParseDateFieldText(std::string_view text);
std::string FormatDate(TDateValue value);

TTimeValue ParseTimeFieldText(std::string_view text);
std::string FormatTime(TTimeValue value);

// A timestamp on day 0 (a time without a date, which a default such as "12:00" gives)
// is written and read as the time alone.
TTimestampValue ParseTimestampFieldText(std::string_view text);
// Rounded to the millisecond.
std::string FormatTimestamp(TTimestampValue value);

}  // namespace kura::tool
