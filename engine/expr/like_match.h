#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The LIKE operator's pattern matching.
namespace kura {

// True when cp932 `value` matches `pattern`: "%" stands for any run of characters, "_"
// for any one character (a double-byte character is one), every other pattern character
// for a value character equal to it, case counting: locale 0 compares bytes, any other
// locale its collator (so there, for example, hiragana match katakana). The `escape`
// byte makes the pattern character after it literal; an escape byte that ends the
// pattern stands for itself. Allocates nothing for locale 0; throws
// platform::ELocaleError for a locale that is not listed.
bool LikeMatches(std::string_view value, std::string_view pattern, std::optional<char> escape, std::uint32_t localeId);

}  // namespace kura
