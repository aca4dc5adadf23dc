#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The collation of character values in expressions: comparisons, MIN and MAX, ordering.
namespace kura {

// Compares cp932 texts under the collation of `localeId`: -1, 0 or 1. Locale 0 compares
// bytes as unsigned values, a text that is a prefix of the other first (as the
// terminating zero would sort), with `ignoreCase` mapping the ASCII letters to upper case
// (never a trail byte); any other locale uses its collator (platform/text/collation.h),
// ignoring case when asked. With `prefixChars`, only the first that many characters of
// each text count (a double-byte character is one). Throws platform::ELocaleError for a
// locale that is not listed.
int CompareTexts(std::uint32_t localeId, std::string_view a, std::string_view b, bool ignoreCase,
                 std::size_t prefixChars = std::string_view::npos);

}  // namespace kura
