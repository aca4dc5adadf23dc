#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Option values of the questlist commands.
namespace questlist {

// A command line that is not understood; the command exits 2 with its message.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole decimal number from 0 to 2^31-1 and nothing else, or nothing.
std::optional<std::int32_t> ParseNonNegative(std::string_view text);

// A valid date written "YYYY-MM-DD" and nothing else, or nothing.
std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text);

// A quest site's address: "http://HOST[:PORT]" (HOST a name, an IPv4 address or a
// bracketed IPv6 address; PORT 1 to 65535) with at most a trailing "/", which is dropped.
// Nothing when `text` is anything else: the page paths are appended to it.
std::optional<std::string> ParseSiteAddress(std::string_view text);

// The values of the commands' options --hr, --today and --site; EUsageError naming the
// option and the value when it is not one.
std::int32_t HROption(std::string_view value);
std::chrono::year_month_day TodayOption(std::string_view value);
std::string SiteOption(std::string_view value);

// Today's date in the local time zone.
std::chrono::year_month_day LocalToday();

}  // namespace questlist
