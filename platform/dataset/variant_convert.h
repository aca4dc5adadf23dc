#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dataset/variant.h"

// The conversions between the kinds of field values that typed field access uses. Texts
// of numbers are plain decimal ("-12", "2.5"); texts of booleans "True" and "False" (read
// in any case); texts of dates "yyyy-mm-dd", of times "hh:nn:ss", of both "yyyy-mm-dd
// hh:nn:ss" (the engine's fixed format). A value that cannot be converted raises the
// database error "'%s' is not a valid value for the field" with its text; null converts
// to the empty text, 0, false and day 0.
namespace kura::platform {

std::string VariantToText(const TVariant& value);
std::int64_t VariantToInteger(const TVariant& value);
double VariantToFloat(const TVariant& value);
bool VariantToBoolean(const TVariant& value);
TDateTime VariantToDateTime(const TVariant& value);
TByteString VariantToBytes(const TVariant& value);

// The text of a date-time value with the date, the time, or both.
enum class TDateTimeParts : std::uint8_t { dpDate, dpTime, dpDateAndTime };
std::string DateTimeToText(TDateTime value, TDateTimeParts parts);

// A date-time from its calendar parts and back (milliseconds rounded to the nearest).
TDateTime EncodeDateTime(int year, unsigned month, unsigned day, std::int64_t millisecondsOfDay = 0);
struct TDateTimeFields {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  std::int64_t millisecondsOfDay = 0;
};
TDateTimeFields DecodeDateTime(TDateTime value);

}  // namespace kura::platform
