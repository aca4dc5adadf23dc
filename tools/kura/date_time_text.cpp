/*
 * Converts date, time and timestamp values to and from text. Each parser first checks the text's
 * layout against a digit pattern with HasShape and only then hands it to the engine's
 * ParseDateText, ParseTimeText or ParseTimestampText; a refusal at either step throws
 * ETextFormatError. Each formatter checks the value's range first, then builds zero-padded text
 * from a day number through CivilDateOf and from milliseconds by division.
 */
#include "tools/kura/date_time_text.h"

#include <cmath>
#include <cstdint>

#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/temporal_text.h"
#include "tools/kura/number_text.h"
#include "tools/kura/text_format_error.h"
#include "tools/kura/text_shape.h"

namespace kura::tool {
namespace {

constexpr std::string_view kDateShape = "9999-99-99";
constexpr std::string_view kTimeShape = "99:99:99";
constexpr std::string_view kTimeWithMillisecondsShape = "99:99:99.999";
constexpr char kDateTimeSeparator = ' ';

constexpr std::int32_t kMillisecondsPerSecond = 1000;
constexpr std::int32_t kMillisecondsPerMinute = 60 * kMillisecondsPerSecond;
constexpr std::int32_t kMillisecondsPerHour = 60 * kMillisecondsPerMinute;

bool HasTimeShape(std::string_view text) {
  return HasShape(text, kTimeShape) || HasShape(text, kTimeWithMillisecondsShape);
}

// A timestamp text is either a time alone, or a 10-character date shape followed by the separator
// at index 10 and a time shape from index 11 on.
bool HasTimestampShape(std::string_view text) {
  if (HasTimeShape(text)) return true;
  const std::size_t dateLength = kDateShape.size();
  return text.size() > dateLength && text[dateLength] == kDateTimeSeparator &&
         HasShape(text.substr(0, dateLength), kDateShape) && HasTimeShape(text.substr(dateLength + 1));
}

// Computed once, on the first call; the result of DayNumberOf is dereferenced without a check, so
// that function must accept the last day of kMaxCalendarYear.
std::int32_t LastDayNumber() {
  static const std::int32_t last = *DayNumberOf({.year = kMaxCalendarYear, .month = 12, .day = 31});
  return last;
}

// `value` in decimal, zero-padded to `width` digits.
void AppendPadded(std::string& text, std::int64_t value, std::size_t width) {
  // Pads only when there are fewer digits than width; a longer value is kept whole, e.g. 12345 at
  // width 4 stays "12345".
  const std::string digits = std::to_string(value);
  text.append(width > digits.size() ? width - digits.size() : 0, '0');
  text += digits;
}

void AppendDate(std::string& text, std::int32_t dayNumber) {
  const TCivilDate date = CivilDateOf(dayNumber);
  AppendPadded(text, date.year, 4);
  text += '-';
  AppendPadded(text, date.month, 2);
  text += '-';
  AppendPadded(text, date.day, 2);
}

// Always writes milliseconds; e.g. 45296789 gives 12 hours (45296789 / 3600000), then 34 minutes
// from the 2096789 left, 56 seconds from the 56789 left and 789 ms, so "12:34:56.789".
void AppendTime(std::string& text, std::int32_t milliseconds) {
  AppendPadded(text, milliseconds / kMillisecondsPerHour, 2);
  text += ':';
  AppendPadded(text, milliseconds % kMillisecondsPerHour / kMillisecondsPerMinute, 2);
  text += ':';
  AppendPadded(text, milliseconds % kMillisecondsPerMinute / kMillisecondsPerSecond, 2);
  text += '.';
  AppendPadded(text, milliseconds % kMillisecondsPerSecond, 3);
}

}  // namespace

TDateValue ParseDateFieldText(std::string_view text) {
  // Only text matching kDateShape reaches ParseDateText; anything else is refused with the same
  // message as a date the engine rejects.
  const auto dayNumber = HasShape(text, kDateShape) ? ParseDateText(text) : std::nullopt;
  if (!dayNumber) throw ETextFormatError(QuotedForMessage(text) + " is not a date (yyyy-mm-dd)");
  return TDateValue{*dayNumber};
}

std::string FormatDate(TDateValue value) {
  // Day numbers run from 1 to LastDayNumber; anything outside that, 0 included, has no date text.
  if (value.dayNumber < 1 || value.dayNumber > LastDayNumber()) {
    throw ETextFormatError("the day number " + std::to_string(value.dayNumber) +
                           " lies outside the years 1 to 9999");
  }
  std::string text;
  AppendDate(text, value.dayNumber);
  return text;
}

TTimeValue ParseTimeFieldText(std::string_view text) {
  const auto milliseconds = HasTimeShape(text) ? ParseTimeText(text) : std::nullopt;
  if (!milliseconds) throw ETextFormatError(QuotedForMessage(text) + " is not a time (hh:mm:ss.zzz)");
  return TTimeValue{*milliseconds};
}

std::string FormatTime(TTimeValue value) {
  // Valid times run from 0 to kMillisecondsPerDay - 1.
  if (value.milliseconds < 0 || value.milliseconds >= kMillisecondsPerDay) {
    throw ETextFormatError("the time of " + std::to_string(value.milliseconds) +
                           " milliseconds lies outside a day");
  }
  std::string text;
  AppendTime(text, value.milliseconds);
  return text;
}

TTimestampValue ParseTimestampFieldText(std::string_view text) {
  const auto milliseconds = HasTimestampShape(text) ? ParseTimestampText(text) : std::nullopt;
  if (!milliseconds) throw ETextFormatError(QuotedForMessage(text) + " is not a timestamp (yyyy-mm-dd hh:mm:ss.zzz)");
  return TTimestampValue{*milliseconds};
}

std::string FormatTimestamp(TTimestampValue value) {
  // The value is rounded before the range check; the negated comparison also refuses NaN, for
  // which both comparisons are false.
  const double rounded = std::round(value.milliseconds);
  // One past the last representable day in milliseconds, computed in double.
  const double end = (static_cast<double>(LastDayNumber()) + 1) * kMillisecondsPerDay;
  if (!(rounded >= 0 && rounded < end)) {
    throw ETextFormatError("the timestamp of " + FormatFloat(value.milliseconds) +
                           " milliseconds lies outside the years 1 to 9999");
  }
  const auto milliseconds = static_cast<std::int64_t>(rounded);
  const auto dayNumber = static_cast<std::int32_t>(milliseconds / kMillisecondsPerDay);
  std::string text;
  // Day 0 is written as the time alone, e.g. 43200000 gives "12:00:00.000"; any later day gets its
  // date and a space first.
  if (dayNumber != 0) {
    AppendDate(text, dayNumber);
    text += kDateTimeSeparator;
  }
  AppendTime(text, static_cast<std::int32_t>(milliseconds % kMillisecondsPerDay));
  return text;
}

}  // namespace kura::tool
