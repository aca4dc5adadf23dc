#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Text routines of the quest list on cp932 byte strings. Positions are 1-based byte
// positions with 0 for "not found"; every search is cp932-aware (never a match that
// starts on the trail byte of a double-byte character).
namespace questlist {

// Raised by CountOccurrences and RemoveDelimited; the message is cp932 text.
class ETextRoutineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "カウント文字列不正エラー": an empty substring or text to count in.
inline constexpr std::string_view kCountTextError =
    "\x83\x4A\x83\x45\x83\x93\x83\x67\x95\xB6\x8E\x9A\x97\xF1\x95\x73\x90\xB3\x83\x47\x83\x89\x81\x5B";
// "タグ不正エラー": one delimiter contains the other.
inline constexpr std::string_view kTagError = "\x83\x5E\x83\x4F\x95\x73\x90\xB3\x83\x47\x83\x89\x81\x5B";

// The text before the first delimiter; `source` keeps the text after it. Without a
// delimiter the result is empty and `source` is unchanged.
std::string CutBefore(std::string_view delimiter, std::string& source);

// The text after the first delimiter, or the whole text when there is none.
std::string CutAfter(std::string_view delimiter, std::string_view text);

// Counts `substring` by deleting each found occurrence and searching again, so that the
// bytes joined by a deletion count as well ("ab" in "aabb" counts 2).
// Throws ETextRoutineError(kCountTextError) when either text is empty.
int32_t CountOccurrences(std::string_view substring, std::string_view text);

// Position of `substring` in `text` ignoring the case of ASCII letters; 0 when absent or
// when `substring` is empty.
std::size_t PosNoCase(std::string_view substring, std::string_view text);

// The text without the spans from `opening` up to and including the next `closing`.
// Unpaired nesting is not resolved: a span ends at the first closing delimiter, and text
// from an unclosed opening delimiter on is lost. Gives the empty text when the text or
// `opening` is empty or one delimiter contains the other.
std::string RemoveDelimited(std::string_view text, std::string_view opening, std::string_view closing);

// RemoveDelimited with "<" and ">".
std::string StripTags(std::string_view text);

// Every occurrence of `from`, left to right, replaced by `to`; replacements are not
// searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The half-width form of the text up to its first NUL byte (full-width ASCII, spaces and
// katakana mapped, see kura::platform::ToHalfWidthCp932).
std::string ToHalfWidth(std::string_view text);

// Leaves `key` unchanged when it is backspace, an ASCII digit or one of `allowed`;
// otherwise replaces it by NUL, which the edit box ignores.
void FilterDigitKey(char& key, std::string_view allowed = {});

}  // namespace questlist
