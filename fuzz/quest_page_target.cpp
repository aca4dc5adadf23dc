#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/quest_extraction.h"
#include "app/row_listing.h"
#include "fuzz/fuzz_targets.h"
#include "platform/browser/page_normaliser.h"

namespace kura::fuzz {
namespace {

constexpr std::size_t kMaxLabelLength = 32;
constexpr std::ptrdiff_t kColumns = 12;
constexpr std::ptrdiff_t kColourColumns = 2;
// The sample site's date, within the event ranges of its pages.
constexpr questlist::ColourReference kReference{.ownHR = 40,
                                                .today = std::chrono::year_month_day(
                                                    std::chrono::year(2026), std::chrono::December, std::chrono::day(10))};

// A row's line holds its columns on one line: escaping leaves no tab or line end inside a
// value (12 columns, 14 with the colours).
void CheckLine(const std::string& line, std::ptrdiff_t columns) {
  if (line.empty() || line.back() != '\n' || std::ranges::count(line, '\n') != 1 ||
      std::ranges::count(line, '\t') != columns - 1) {
    throw std::logic_error("a row's line does not hold its columns on one line: " + line);
  }
}

}  // namespace

int FuzzQuestPage(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t labelLength = input.empty() ? 0 : static_cast<unsigned char>(input.front()) % kMaxLabelLength;
  const std::string_view headerCharset = input.substr(std::min<std::size_t>(1, size), labelLength);
  const std::string_view page = input.substr(std::min(size, 1 + headerCharset.size()));
  std::string text;
  try {
    text = platform::NormalisePage(page, headerCharset);
  } catch (const platform::EPageError&) {
    // A page that cannot be read is refused as such.
    return 0;
  }
  for (const questlist::QuestRow& row : questlist::ExtractQuestRows(text)) {
    CheckLine(questlist::QuestRowLine(row, std::nullopt), kColumns);
    CheckLine(questlist::QuestRowLine(row, kReference), kColumns + kColourColumns);
  }
  return 0;
}

}  // namespace kura::fuzz
