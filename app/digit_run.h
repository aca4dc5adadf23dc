#pragma once

#include <cstdint>
#include <string_view>

namespace questlist {

// The decimal value of the ASCII digits at the very start of the text; 0 when there are
// none or when their value does not fit a 32-bit signed integer.
// "1200z,600z" gives 1200, "z1200" gives 0.
int32_t LeadingNumber(std::string_view text);

// The same for the ASCII digits at the very end of the text: "HR31" gives 31.
int32_t TrailingNumber(std::string_view text);

}  // namespace questlist
