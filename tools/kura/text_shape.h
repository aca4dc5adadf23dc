#pragma once

#include <string_view>

namespace kura::tool {

// True when `text` is as long as `shape` and matches it character by character: '9'
// stands for a decimal digit, 'X' for a hexadecimal digit of either letter case, every
// other character for itself. Fixed forms such as "9999-99-99" read at a glance.
bool HasShape(std::string_view text, std::string_view shape);

}  // namespace kura::tool
