#pragma once

#include <string>
#include <string_view>

#include "engine/storage/keys/field_value.h"

// Byte strings as hexadecimal text, two digits per byte.
namespace kura::tool {

// Lower-case digits.
std::string FormatHex(const TBytes& bytes);
// Digits of either letter case; ETextFormatError for an odd number of digits or any
// other character.
TBytes ParseHex(std::string_view text);

}  // namespace kura::tool
