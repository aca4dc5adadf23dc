#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Letter case of engine texts under a locale (field character case, case-insensitive
// keys, UPPER and LOWER).
namespace kura::platform {

// The upper- or lower-case form of a cp932 text under the locale's linguistic case
// mapping, at most `maxBytes` long: the result ends before the first character that
// would not fit whole. Locale 0 maps the ASCII letters only. The trail byte of a
// double-byte character is never taken for a letter. Characters are mapped one at a
// time, so the result has the text's characters in the same order; a character whose
// mapped form cp932 lacks (the Turkish dotted capital I, a final sigma) keeps its form,
// and bytes that are not cp932 characters stay as they are. Throws ELocaleError for an
// identifier that is not listed.
std::string LocaleUpperCase(std::uint32_t localeId, std::string_view cp932,
                            std::size_t maxBytes = std::string_view::npos);
std::string LocaleLowerCase(std::uint32_t localeId, std::string_view cp932,
                            std::size_t maxBytes = std::string_view::npos);

}  // namespace kura::platform
