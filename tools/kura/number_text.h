#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/keys/field_value.h"

// The number texts of the text format: decimal, "." as the separator, no grouping, no
// "+" and no blanks. The parsers throw ETextFormatError with the reason.
namespace kura::tool {

// "-"? digits, within [minimum, maximum].
std::int64_t ParseIntegerText(std::string_view text, std::int64_t minimum, std::int64_t maximum);

// Any text std::from_chars reads whole as a double ("1.5", "-2e-10", "inf"), within the
// range of a double.
double ParseFloatText(std::string_view text);
// The shortest text that reads back as the same double.
std::string FormatFloat(double value);

// "-"? digits ("." digits)?, read exactly (no floating point on the way). Refuses more
// decimal places than the field keeps (`places`, at most the four of the fixed point;
// trailing zeros do not count) and values the packed decimal with `places` cannot hold.
TBcdValue ParseBcdText(std::string_view text, std::uint8_t places);
// Exact, without trailing zeros in the fraction: "12.5", "-0.0001", "100".
std::string FormatBcd(TBcdValue value);

}  // namespace kura::tool
