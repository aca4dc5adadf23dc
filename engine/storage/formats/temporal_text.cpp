/*
 * Parses the fixed text forms of dates, times and timestamps. TakeUntil splits each part off at
 * its separator, and ParseDecimal reads it as a plain decimal number. DayNumberOf and
 * MillisecondsOf then turn the numbers into a day number or milliseconds, and an empty result from
 * them marks an invalid date or time. ParseTimestampText chooses a form by looking for a blank or
 * a colon and combines the two parsers.
 */
#include "engine/storage/formats/temporal_text.h"

#include <charconv>
#include <string>

#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/names.h"

namespace kura {
namespace {

// A non-empty run of decimal digits and nothing else.
std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
  std::uint32_t value = 0;
  // from_chars accepts no sign or blank, and a value too large for 32 bits yields an error, so
  // "99999999999" gives nullopt.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits `text` at the first `separator`: the part before it, and the rest after it in
// `text`; nullopt when the separator is missing.
std::optional<std::string_view> TakeUntil(std::string_view& text, char separator) {
  // For "2009-12" split at '-', this returns "2009" and leaves "12" in text. When the separator is
  // missing, text is left unchanged.
  const std::size_t position = text.find(separator);
  if (position == std::string_view::npos) return std::nullopt;
  const std::string_view head = text.substr(0, position);
  text.remove_prefix(position + 1);
  return head;
}

char AsciiUpper(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

// The position of "AM" or "PM" in any letter case, npos when neither occurs.
std::size_t FindMeridiem(std::string_view text, char first) {
  // The loop stops one short of the end because each test looks at a pair of characters.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (AsciiUpper(text[i]) == first && AsciiUpper(text[i + 1]) == 'M') return i;
  }
  return std::string_view::npos;
}

enum class TMeridiem { mdNone, mdAm, mdPm };

}  // namespace

std::optional<std::int32_t> ParseDateText(std::string_view text) {
  const auto yearText = TakeUntil(text, '-');
  if (!yearText) return std::nullopt;
  const auto monthText = TakeUntil(text, '-');
  if (!monthText) return std::nullopt;
  const auto year = ParseDecimal(*yearText);
  const auto month = ParseDecimal(*monthText);
  const auto day = ParseDecimal(text);
  if (!year || !month || !day || *year > static_cast<std::uint32_t>(kMaxCalendarYear)) return std::nullopt;
  return DayNumberOf({.year = static_cast<std::int32_t>(*year), .month = *month, .day = *day});
}

std::optional<std::int32_t> ParseTimeText(std::string_view text) {
  std::string withoutMeridiem(text);
  TMeridiem meridiem = TMeridiem::mdNone;
  // AM is searched for first, and only its first occurrence is removed. For example, "am 9:15"
  // leaves " 9:15", which TrimBlanks reduces to "9:15".
  if (const std::size_t am = FindMeridiem(text, 'A'); am != std::string_view::npos) {
    meridiem = TMeridiem::mdAm;
    withoutMeridiem.erase(am, 2);
  } else if (const std::size_t pm = FindMeridiem(text, 'P'); pm != std::string_view::npos) {
    meridiem = TMeridiem::mdPm;
    withoutMeridiem.erase(pm, 2);
  }
  std::string_view rest = TrimBlanks(withoutMeridiem);

  const auto hourText = TakeUntil(rest, ':');
  if (!hourText) return std::nullopt;
  std::string_view minuteText = rest;
  std::string_view secondText = "0";
  std::string_view millisecondText = "0";
  // With a single colon, the rest is the minutes and the seconds stay 0. A dot is split off only
  // after a second colon, so "12:30.5" fails because the minutes read "30.5".
  if (const auto minutes = TakeUntil(rest, ':')) {
    minuteText = *minutes;
    secondText = rest;
    if (const auto seconds = TakeUntil(rest, '.')) {
      secondText = *seconds;
      // The milliseconds are read as a whole number, so ".5" means 5 ms, not 500.
      millisecondText = rest;
    }
  }
  auto hour = ParseDecimal(*hourText);
  const auto minute = ParseDecimal(minuteText);
  const auto second = ParseDecimal(secondText);
  const auto millisecond = ParseDecimal(millisecondText);
  // The hour is bounded before the PM shift, so huge hours are refused before 12 is added. "13:00
  // PM" passes this test as 13, becomes 25, and is left for MillisecondsOf to refuse.
  if (!hour || !minute || !second || !millisecond || *hour > 23) return std::nullopt;
  if (meridiem == TMeridiem::mdPm && *hour != 12) *hour += 12;
  if (meridiem == TMeridiem::mdAm && *hour == 12) *hour = 0;
  return MillisecondsOf({.hour = *hour, .minute = *minute, .second = *second, .millisecond = *millisecond});
}

std::optional<double> ParseTimestampText(std::string_view text) {
  std::int32_t dayNumber = 0;
  std::int32_t milliseconds = 0;
  std::string_view rest = text;
  // The first blank splits the date from the time, so "2010-01-05 1:05 PM" gives the date and
  // "1:05 PM".
  if (const auto dateText = TakeUntil(rest, ' ')) {
    const auto date = ParseDateText(*dateText);
    const auto time = ParseTimeText(rest);
    if (!date || !time) return std::nullopt;
    dayNumber = *date;
    milliseconds = *time;
  } else if (text.find(':') != std::string_view::npos) {
    const auto time = ParseTimeText(text);
    if (!time) return std::nullopt;
    milliseconds = *time;
  } else {
    const auto date = ParseDateText(text);
    if (!date) return std::nullopt;
    dayNumber = *date;
  }
  // The sum is computed in double because day numbers times a day's milliseconds overflow 32 bits;
  // 733777 days already come to about 6.3 × 10^13.
  return static_cast<double>(dayNumber) * kMillisecondsPerDay + milliseconds;
}

}  // namespace kura
