/*
 * Parses and checks the option values of the questlist commands. Each Parse function returns
 * nothing on malformed input. The Option wrappers turn that nothing into an EUsageError that names
 * the option and the value. ParseNonNegative is the number reader under the HR, date and port
 * checks. ParseSiteAddress only checks and trims the address, adding nothing to it.
 */
#include "app/command_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

namespace questlist {
namespace {

// Locale-free, unlike std::isalnum, so only ASCII letters and digits count.
bool IsAsciiAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Letters, digits, "-" and "." (a name or an IPv4 address).
bool IsHostName(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return IsAsciiAlphanumeric(c) || c == '-' || c == '.';
  });
}

// "[" hexadecimal digits, ":" and "." "]".
bool IsBracketedIPv6(std::string_view host) {
  // At least one character must sit between the brackets, as in "[::1]".
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inside = host.substr(1, host.size() - 2);
  return std::all_of(inside.begin(), inside.end(), [](char c) {
    // The cast avoids passing a negative char, which isxdigit does not accept.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
  });
}

}  // namespace

std::optional<std::int32_t> ParseNonNegative(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading '-', so the sign test refuses "-1". The end test refuses trailing
  // text such as "4x". Values past 2^31-1 come back as an error.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text) {
  // Fixed positions: "2026-12-10" has its dashes at 4 and 7, while "10.12.2026" fails here.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = ParseNonNegative(text.substr(0, 4));
  const auto month = ParseNonNegative(text.substr(5, 2));
  const auto day = ParseNonNegative(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses impossible dates such as 2026-02-30, which the field checks let through.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<std::string> ParseSiteAddress(std::string_view text) {
  constexpr std::string_view kScheme = "http://";
  if (!text.starts_with(kScheme)) return std::nullopt;
  std::string_view authority = text.substr(kScheme.size());
  if (authority.ends_with('/')) authority.remove_suffix(1);
  std::string_view host = authority;
  const std::size_t colon = authority.rfind(':');
  // The last colon separates a port only when no ']' follows it. In "[::1]:80" the colon after ']'
  // splits off "80"; in "[::1]" every colon lies inside the brackets and the whole text is the
  // host.
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::optional<std::int32_t> port = ParseNonNegative(authority.substr(colon + 1));
    if (!port || *port < 1 || *port > 65535) return std::nullopt;
  }
  // A '/', '?', '#', '@' or space left in the host fails both checks, so paths, queries and user
  // parts are refused.
  if (!IsHostName(host) && !IsBracketedIPv6(host)) return std::nullopt;
  // Returns the input up to the end of the authority, which leaves out only the dropped slash.
  return std::string(text.substr(0, kScheme.size() + authority.size()));
}

std::int32_t HROption(std::string_view value) {
  const std::optional<std::int32_t> hr = ParseNonNegative(value);
  if (!hr) throw EUsageError("--hr needs a whole number, not " + std::string(value));
  return *hr;
}

std::chrono::year_month_day TodayOption(std::string_view value) {
  const std::optional<std::chrono::year_month_day> today = ParseIsoDate(value);
  if (!today) throw EUsageError("--today needs a date YYYY-MM-DD, not " + std::string(value));
  return *today;
}

std::string SiteOption(std::string_view value) {
  const std::optional<std::string> site = ParseSiteAddress(value);
  if (!site) throw EUsageError("--site needs an address http://HOST[:PORT], not " + std::string(value));
  return *site;
}

std::chrono::year_month_day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

}  // namespace questlist
