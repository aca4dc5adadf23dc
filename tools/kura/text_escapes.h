#pragma once

#include <string>
#include <string_view>

// The escapes of the text format: a value never holds a raw tab or line break, so that
// tabs separate values and line feeds separate records.
namespace kura::tool {

// The whole text of a NULL value.
inline constexpr std::string_view kNullText = "\\N";

// Backslash, tab, CR and LF as "\\", "\t", "\r" and "\n"; every other byte as it is.
std::string EscapeText(std::string_view text);

// The reverse of EscapeText. ETextFormatError for any other escape (including "\N",
// which stands only for a whole NULL value) and for a backslash at the end.
std::string UnescapeText(std::string_view escaped);

}  // namespace kura::tool
