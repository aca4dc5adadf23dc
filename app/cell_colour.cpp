/*
 * Decides the text colour of quest-table cells from cp932 field text: an HR condition is compared
 * with the player's HR, and a quest name's date range with today. CellTextColour picks the check
 * by field name. The condition check reads the numbers that touch the at-least, at-most or range
 * word through the digit_run helpers. The name check cuts ten-byte windows on each side of the
 * range mark and parses each one as a date.
 */
#include "app/cell_colour.h"

#include <algorithm>
#include <charconv>

#include "app/digit_run.h"
#include "platform/text/charset.h"

namespace questlist {
namespace {

using kura::platform::FindCp932;

constexpr std::string_view kHR = "HR";
constexpr std::string_view kAtLeast = "\x88\xC8\x8F\xE3";  // 以上
constexpr std::string_view kAtMost = "\x88\xC8\x89\xBA";   // 以下
constexpr std::string_view kRangeMark = "\x81\x60";       // ～
constexpr std::size_t kDateTextSize = 10;                 // "2010/04/07"

// The number written right before byte offset `end` of the text.
int32_t DigitsBefore(std::string_view text, std::size_t end) {
  return TrailingNumber(text.substr(0, end));
}

std::optional<TTextColour> ConditionColour(std::string_view condition, int32_t ownHR) {
  // An own HR of 0 or less means unknown. The words are tried as at-least, then at-most, then
  // range, whatever their positions: "HR51以下 HR31以上" is judged by 以上 alone, and 31 is not above
  // 40.
  if (ownHR <= 0 || FindCp932(condition, kHR) == std::string_view::npos) return std::nullopt;
  if (const std::size_t atLeast = FindCp932(condition, kAtLeast); atLeast != std::string_view::npos) {
    // The digits must touch the word. With own HR 40, "HR51以上" reads 51 > 40 and gives red, while
    // "HR51 以上" reads 0, because the space ends the run.
    if (DigitsBefore(condition, atLeast) > ownHR) return TTextColour::tcRed;
  } else if (const std::size_t atMost = FindCp932(condition, kAtMost); atMost != std::string_view::npos) {
    // Blue when the player is above the cap: "HR30以下" with own HR 40 reads 30 < 40.
    if (DigitsBefore(condition, atMost) < ownHR) return TTextColour::tcBlue;
  } else if (const std::size_t mark = FindCp932(condition, kRangeMark); mark != std::string_view::npos) {
    const int32_t lower = DigitsBefore(condition, mark);
    // With nothing after the mark the upper bound reads 0, so "HR31～" is blue for any positive own
    // HR.
    const int32_t upper = LeadingNumber(condition.substr(mark + kRangeMark.size()));
    if (lower > ownHR || upper < ownHR) return TTextColour::tcBlue;
  }
  return std::nullopt;
}

// Reads a number of `minDigits` to `maxDigits` ASCII digits from the front of `text`.
std::optional<unsigned> TakeNumber(std::string_view& text, std::size_t minDigits, std::size_t maxDigits) {
  // Counts the leading digits without consuming them, so a run that is too short or too long
  // leaves `text` untouched.
  const auto digitEnd = std::find_if_not(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const auto digits = static_cast<std::size_t>(digitEnd - text.begin());
  if (digits < minDigits || digits > maxDigits) return std::nullopt;
  unsigned value = 0;
  // With the callers' limits of four digits at most, the value always fits an unsigned.
  std::from_chars(text.data(), text.data() + digits, value);
  text.remove_prefix(digits);
  return value;
}

bool TakeSeparator(std::string_view& text) {
  if (text.empty() || text.front() != '/') return false;
  text.remove_prefix(1);
  return true;
}

// A date written year/month/day ("2010/04/07", "2010/4/7"), with spaces around it
// allowed; the Japanese reading, whatever the host's locale.
std::optional<std::chrono::year_month_day> ParseQuestDate(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  // find_last_not_of cannot give npos here, because a non-space was found above.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const auto year = TakeNumber(text, 4, 4);
  if (!year || !TakeSeparator(text)) return std::nullopt;
  const auto month = TakeNumber(text, 1, 2);
  if (!month || !TakeSeparator(text)) return std::nullopt;
  const auto day = TakeNumber(text, 1, 2);
  if (!day || !text.empty()) return std::nullopt;
  // year_month_day takes any numbers; ok() then refuses month 13 or 2010/02/30.
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(*month), std::chrono::day(*day)};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<TTextColour> NameColour(std::string_view name, std::chrono::year_month_day today) {
  const std::size_t mark = FindCp932(name, kRangeMark);
  if (mark == std::string_view::npos) return std::nullopt;
  // Ten bytes before the mark; with fewer before it the window starts at the front and
  // still takes ten bytes.
  const std::size_t startFrom = mark >= kDateTextSize ? mark - kDateTextSize : 0;
  // In "祭2010/04/07～2010/04/21" the kanji takes two bytes and the mark sits at byte 12, so the
  // window is bytes 2 to 11, "2010/04/07".
  const auto start = ParseQuestDate(name.substr(startFrom, kDateTextSize));
  // substr stops at the end of the name, so a short end date such as "2010/4/9" still parses when
  // nothing follows it.
  const auto end = ParseQuestDate(name.substr(mark + kRangeMark.size(), kDateTextSize));
  if (!start || !end) return std::nullopt;
  // Both ends are inclusive: with today 2010/04/10, a range ending 2010/04/10 stays uncoloured.
  if (today < *start || today > *end) return TTextColour::tcRed;
  return std::nullopt;
}

}  // namespace

std::optional<TTextColour> CellTextColour(std::string_view fieldName, std::string_view fieldText,
                                          int32_t ownHR, std::chrono::year_month_day today) {
  // Field names match exactly, case included: "jyouken" gives none.
  if (fieldName == "Jyouken") return ConditionColour(fieldText, ownHR);
  if (fieldName == "QName") return NameColour(fieldText, today);
  return std::nullopt;
}

}  // namespace questlist
