#pragma once

#include <string>
#include <string_view>

// Conversions between the UTF-8 of text files and the engine's texts that refuse what
// they cannot convert faithfully, where platform/text/charset.h would write "?".
// Characters with a look-alike in cp932 (the wave dash U+301C, the yen sign) take it, as
// every conversion of the system does. Each throws ETextFormatError with the reason.
namespace kura::tool {

// Refuses text that is not valid UTF-8 and characters that cp932 lacks.
std::string Utf8ToCp932Strictly(std::string_view utf8);
// Refuses text that is not valid UTF-8.
std::u16string Utf8ToUtf16Strictly(std::string_view utf8);

// Refuses bytes that are no cp932 text (a lead byte without its trail byte, say).
std::string Cp932ToUtf8Strictly(std::string_view cp932);
// Refuses unpaired surrogates.
std::string Utf16ToUtf8Strictly(std::u16string_view text);

}  // namespace kura::tool
