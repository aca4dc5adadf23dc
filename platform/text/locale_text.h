#pragma once

#include <string>
#include <string_view>

// Texts that ICU supplies for a locale (its name, month and day names, separators,
// date patterns) in the engine's code page.
namespace kura::platform {

// `text` with its space separators (no-break, narrow and the like) as plain spaces and
// without format controls (bidirectional marks).
std::u16string PlainSpacing(std::u16string_view text);

// `text` in cp932: space separators (no-break and narrow spaces) become plain spaces,
// format controls such as bidirectional marks are dropped, Latin letters that cp932
// lacks lose their accents ("März" becomes "Marz"); anything else cp932 lacks becomes
// "?". Throws ECharsetError when ICU cannot provide the transform.
std::string LocaleTextToCp932(std::u16string_view text);

// `text` in plain ASCII, as locale names are kept: like LocaleTextToCp932, but every
// Latin character is folded to ASCII, typographic quotes included.
std::string LocaleTextToAscii(std::u16string_view text);

}  // namespace kura::platform
