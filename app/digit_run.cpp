/*
 * Reads the run of ASCII digits at either end of a text as a 32-bit value, giving 0 when the run
 * is empty or too large.
 */
#include "app/digit_run.h"

#include <algorithm>
#include <charconv>

namespace questlist {
namespace {

bool IsAsciiDigit(char byte) { return byte >= '0' && byte <= '9'; }

int32_t DecimalValue(std::string_view digits) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // An empty run and a value past 2^31-1 both make from_chars fail, so both give 0.
  return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

}  // namespace

int32_t LeadingNumber(std::string_view text) {
  const auto runEnd = std::find_if_not(text.begin(), text.end(), IsAsciiDigit);
  return DecimalValue(text.substr(0, static_cast<std::size_t>(runEnd - text.begin())));
}

int32_t TrailingNumber(std::string_view text) {
  const auto runStart = std::find_if_not(text.rbegin(), text.rend(), IsAsciiDigit);
  // base() of the reverse iterator points at the first byte of the trailing run.
  return DecimalValue(text.substr(static_cast<std::size_t>(runStart.base() - text.begin())));
}

}  // namespace questlist
