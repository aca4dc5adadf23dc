#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The general conversion between field values in their record encodings (a record
// image's bytes without the null byte), used by CAST, INSERT, UPDATE and ALTER TABLE, and
// the fixed text forms of dates and times, independent of the host's locale.
//
// Numbers become decimal text with "." as the separator: a Float in the shortest form that
// reads back as the same double ("0.1", "-2.5", "1e+20"), a BCD value without trailing
// zeros in its fraction ("12.5", "-0.05", "7"). Text becomes a number only when it is
// that number and nothing else: no blanks, no "+", no exponent for BCD.
namespace kura {

// A value's type: type and subtype codes, size in bytes (a String's includes its
// terminating zero, so it is at least 1) and, for BCD, the decimal places.
struct TValueType {
  std::uint8_t type = 0;
  std::uint8_t subtype = 0;
  std::int32_t size = 0;
  std::uint8_t scale = 0;
};

// Requires `source` to hold `from.size` bytes and `target`, not overlapping it, at least
// `to.size`. Returns nothing when the first `to.size` bytes of `target` now hold the value
// in `to`'s encoding (a String cut on a character boundary to `to.size - 1` bytes and
// zero-filled); otherwise the reason, such as "'abc' is not a valid Integer", with
// `target` unspecified. Allocates only for text sources and failures.
std::optional<std::string> Convert(std::span<const std::uint8_t> source, const TValueType& from,
                                   std::span<std::uint8_t> target, const TValueType& to);

// Requires a day number of the years 1 to 9999; "yyyy-mm-dd", zero-padded.
std::string DateText(std::int32_t dayNumber);

// Requires 0 <= milliseconds < one day. "hh:mm", then ":ss" when the seconds are not zero
// and then "." and the milliseconds unpadded when those are not zero either; the 12-hour
// form writes the hours 01 to 12 and appends " AM" or " PM".
std::string TimeText(std::int32_t milliseconds, bool twelveHour = false);

// Requires a Timestamp value of the years 1 to 9999 or of day 0 (rounded to the
// millisecond). DateText, a blank and TimeText; a value of day 0, a time without a date,
// is the time alone, as the timestamp parser reads it.
std::string TimestampText(double milliseconds);

}  // namespace kura
