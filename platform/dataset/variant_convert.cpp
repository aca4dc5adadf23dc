/*
 * Converts field values between the kinds of TVariant, and reads and writes the fixed date and
 * time texts. Each VariantToX function accepts a fixed set of source kinds and turns null into
 * that kind's empty value. Every other kind, and any text that fails to parse, goes to
 * RaiseInvalid, which shows the value through VariantToText. Dates are counted as days from
 * kDayZero, with the time as a fraction of a day. EncodeDateTime and DecodeDateTime convert
 * between that count and calendar parts through std::chrono, and DateTimeToText and ParseDateTime
 * sit on top of them.
 */
#include "platform/dataset/variant_convert.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"

namespace kura::platform {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// Day fractions become whole milliseconds and back through this; 12:00 is 43,200,000 ms, or 0.5.
constexpr double kMillisecondsPerDay = 86'400'000.0;
// Day 0 of the framework's count.
constexpr sys_days kDayZero = std::chrono::year(1899) / 12 / 30;

[[noreturn]] void RaiseInvalid(const TVariant& value) {
  // Bytes are not shown raw in the message; every other kind goes through VariantToText, so a
  // double 1e300 shows as "1e+300".
  const std::string text = std::holds_alternative<TByteString>(value) ? std::string("(bytes)") : VariantToText(value);
  RaiseDatabaseError(kMsgInvalidValue, text);
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A text of only spaces gives an empty view, which every parser here refuses.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  T number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars skips no blanks, accepts no leading '+', and must use the whole text: "12a" stops
  // at 'a' and is refused. Out-of-range values also come back as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

bool SameLetters(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(word[i])) return false;
  }
  return true;
}

// "hh:nn[:ss]" as milliseconds of the day.
std::optional<std::int64_t> ParseTime(std::string_view text) {
  if (text.size() != 5 && text.size() != 8) return std::nullopt;
  if (text[2] != ':' || (text.size() == 8 && text[5] != ':')) return std::nullopt;
  const auto hours = ParseWhole<int>(text.substr(0, 2));
  const auto minutes = ParseWhole<int>(text.substr(3, 2));
  const auto seconds = text.size() == 8 ? ParseWhole<int>(text.substr(6, 2)) : std::optional<int>(0);
  // A two-character piece such as "-1" parses as a negative number, hence the lower bounds.
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59 || *hours < 0 ||
      *minutes < 0 || *seconds < 0) {
    return std::nullopt;
  }
  // "07:30" gives (7*60+30)*60*1000 = 27,000,000.
  return ((*hours * 60LL + *minutes) * 60 + *seconds) * 1000;
}

// "yyyy-mm-dd", "hh:nn[:ss]" or "yyyy-mm-dd hh:nn[:ss]".
std::optional<TDateTime> ParseDateTime(std::string_view text) {
  // Text without '-' can only be a time, placed on day 0: "07:30" becomes 27,000,000/86,400,000 =
  // 0.3125.
  if (text.find('-') == std::string_view::npos) {
    const auto time = ParseTime(text);
    if (!time) return std::nullopt;
    return TDateTime{static_cast<double>(*time) / kMillisecondsPerDay};
  }
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = ParseWhole<int>(text.substr(0, 4));
  const auto month = ParseWhole<unsigned>(text.substr(5, 2));
  const auto day = ParseWhole<unsigned>(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  // year_month_day::ok() refuses days the month lacks, so "2026-02-30" fails here.
  if (!std::chrono::year_month_day(std::chrono::year(*year), std::chrono::month(*month), std::chrono::day(*day)).ok()) {
    return std::nullopt;
  }
  std::int64_t time = 0;
  if (text.size() > 10) {
    if (text[10] != ' ') return std::nullopt;
    const auto parsed = ParseTime(text.substr(11));
    if (!parsed) return std::nullopt;
    time = *parsed;
  }
  return EncodeDateTime(*year, *month, *day, time);
}

}  // namespace

TDateTime EncodeDateTime(int year, unsigned month, unsigned day, std::int64_t millisecondsOfDay) {
  const sys_days date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
  // The day difference and the day fraction are added, so before day 0 the fraction still counts
  // forward: 1899-12-29 at 12:00 is -1 + 0.5 = -0.5.
  return TDateTime{static_cast<double>((date - kDayZero).count()) +
                   static_cast<double>(millisecondsOfDay) / kMillisecondsPerDay};
}

TDateTimeFields DecodeDateTime(TDateTime value) {
  // Rounding to whole milliseconds first absorbs the floating error of the day fraction, so a
  // value a hair below a millisecond boundary is not cut down to the millisecond before.
  auto total = static_cast<std::int64_t>(std::llround(value.value * kMillisecondsPerDay));
  std::int64_t dayCount = total / static_cast<std::int64_t>(kMillisecondsPerDay);
  std::int64_t milliseconds = total % static_cast<std::int64_t>(kMillisecondsPerDay);
  // Division truncates toward zero, so a negative total leaves a negative remainder, and borrowing
  // one day gives the time of day. For example, -0.5 is -43,200,000 ms: that is day 0 with
  // -43,200,000, which becomes day -1 with 43,200,000, or 1899-12-29 12:00.
  if (milliseconds < 0) {
    milliseconds += static_cast<std::int64_t>(kMillisecondsPerDay);
    --dayCount;
  }
  const std::chrono::year_month_day date(kDayZero + days(dayCount));
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
          milliseconds};
}

std::string DateTimeToText(TDateTime value, TDateTimeParts parts) {
  const TDateTimeFields fields = DecodeDateTime(value);
  // Milliseconds are cut, not rounded, so 23:59:59.999 still shows as 23:59:59.
  const std::int64_t seconds = fields.millisecondsOfDay / 1000;
  char text[32];
  switch (parts) {
    case TDateTimeParts::dpDate:
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", fields.year, fields.month, fields.day);
      break;
    case TDateTimeParts::dpTime:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                    static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
      break;
    case TDateTimeParts::dpDateAndTime:
      std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", fields.year, fields.month, fields.day,
                    static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                    static_cast<int>(seconds % 60));
      break;
  }
  return text;
}

std::string VariantToText(const TVariant& value) {
  struct {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool flag) const { return flag ? "True" : "False"; }
    std::string operator()(std::int64_t number) const { return std::to_string(number); }
    std::string operator()(double number) const {
      char text[32];
      // %.15g keeps 0.1 as "0.1" instead of printing every binary digit.
      std::snprintf(text, sizeof text, "%.15g", number);
      return text;
    }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(TDateTime date) const { return DateTimeToText(date, TDateTimeParts::dpDateAndTime); }
    std::string operator()(const TByteString& bytes) const { return std::string(bytes.begin(), bytes.end()); }
  } visitor;
  return std::visit(visitor, value);
}

std::int64_t VariantToInteger(const TVariant& value) {
  if (VarIsNull(value)) return 0;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  // A non-finite or out-of-range double falls through to the refusal below; halves round away from
  // zero, 2.5 to 3 and -2.5 to -3.
  if (const auto* number = std::get_if<double>(&value)) {
    // 2^63 itself is out of range; every double below it converts exactly.
    if (std::isfinite(*number) && *number > -0x1p63 && *number < 0x1p63) return std::llround(*number);
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    // Blanks around the number are allowed, so " 42 " gives 42; an empty text is refused.
    if (const auto number = ParseWhole<std::int64_t>(Trimmed(*text))) return *number;
  }
  RaiseInvalid(value);
}

double VariantToFloat(const TVariant& value) {
  if (VarIsNull(value)) return 0;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
  if (const auto* number = std::get_if<double>(&value)) return *number;
  // A date converts to its day count here, whereas VariantToInteger refuses it.
  if (const auto* date = std::get_if<TDateTime>(&value)) return date->value;
  if (const auto* text = std::get_if<std::string>(&value)) {
    // from_chars also reads "nan" and "inf", which the finite check refuses.
    if (const auto number = ParseWhole<double>(Trimmed(*text)); number && std::isfinite(*number)) return *number;
  }
  RaiseInvalid(value);
}

bool VariantToBoolean(const TVariant& value) {
  if (VarIsNull(value)) return false;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number != 0;
  if (const auto* number = std::get_if<double>(&value)) return *number != 0;
  if (const auto* text = std::get_if<std::string>(&value)) {
    const std::string_view word = Trimmed(*text);
    if (SameLetters(word, "true")) return true;
    if (SameLetters(word, "false")) return false;
  }
  RaiseInvalid(value);
}

TDateTime VariantToDateTime(const TVariant& value) {
  if (VarIsNull(value)) return {};
  if (const auto* date = std::get_if<TDateTime>(&value)) return *date;
  // A number is read as a day count, so an integer is whole days at midnight.
  if (const auto* number = std::get_if<double>(&value)) return TDateTime{*number};
  if (const auto* number = std::get_if<std::int64_t>(&value)) return TDateTime{static_cast<double>(*number)};
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (const auto date = ParseDateTime(Trimmed(*text))) return *date;
  }
  RaiseInvalid(value);
}

TByteString VariantToBytes(const TVariant& value) {
  if (VarIsNull(value)) return {};
  if (const auto* bytes = std::get_if<TByteString>(&value)) return *bytes;
  // Text bytes are copied one for one; bool, numbers and dates are refused.
  if (const auto* text = std::get_if<std::string>(&value)) return TByteString(text->begin(), text->end());
  RaiseInvalid(value);
}

}  // namespace kura::platform
