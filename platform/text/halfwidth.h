#pragma once

#include <string>
#include <string_view>

namespace kura::platform {

// The half-width form of a cp932 text, through ICU's "Fullwidth-Halfwidth" transform:
// full-width ASCII becomes ASCII, the ideographic space a space, katakana half-width
// katakana (a voiced katakana becomes two characters). A character keeps its form when
// its half-width counterpart is missing from cp932 (arrows, "￥" and the like), so the
// mapping never turns text into "?". The whole text is mapped, whatever its length.
// Throws ECharsetError when ICU cannot provide the transform.
std::string ToHalfWidthCp932(std::string_view cp932);

}  // namespace kura::platform
