#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The string functions of expressions on cp932 texts. Positions and counts are in
// characters (a double-byte character is one) except for TextLength, and searches never
// match from the trail byte of a double-byte character. NULL arguments are the caller's:
// these take values only. The caller also turns a text result that comes out empty into
// NULL, as it does for every character result.
namespace kura {

// SUBSTRING(s FROM start FOR count): `count` characters of `s` from character `start`
// (1-based); a start below 1 counts as 1, a count below 0 as 0, no count as the rest.
// A view into `s`.
std::string_view Substring(std::string_view s, std::int64_t start, std::optional<std::int64_t> count);

// REPLACE(from WITH to IN s): every occurrence of `from`, found left to right without
// overlap, replaced by `to`; `s` unchanged when `from` is empty.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// POSITION(needle IN s): the character position (1-based) at which `needle` first
// occurs in `s`, so that SUBSTRING from it starts with `needle`; 0 when it does not
// occur or is empty.
std::int64_t PositionOf(std::string_view needle, std::string_view s);

// OCCURS(needle IN s): the number of occurrences of `needle` in `s` without overlap; 0
// for an empty needle.
std::int64_t CountOccurrences(std::string_view needle, std::string_view s);

enum class TTrimSide : std::uint8_t { tsLeading, tsTrailing, tsBoth };

// TRIM(side trimSet FROM s): `s` without the repetitions, at the given side, of the first
// character of `trimSet` (the others do not count); `s` itself when `trimSet` is empty.
// A view into `s`.
std::string_view TrimChar(std::string_view s, std::string_view trimSet, TTrimSide side);

// LEFT(s FOR count) and RIGHT(s FOR count): the first or last `count` characters; a
// count below 0 counts as 0. Views into `s`.
std::string_view LeftChars(std::string_view s, std::int64_t count);
std::string_view RightChars(std::string_view s, std::int64_t count);

// The longest text an expression builds, so that REPEAT cannot exhaust memory.
inline constexpr std::int64_t kMaxExpressionTextBytes = std::int64_t{16} << 20;

// REPEAT(s FOR count): `s` `count` times (none for a count below 1), cut to at most
// `maxBytes` bytes on a character boundary, so a large count cannot exhaust memory.
std::string RepeatText(std::string_view s, std::int64_t count, std::size_t maxBytes);

// LENGTH(s): the number of bytes of the text.
constexpr std::int64_t TextLength(std::string_view s) { return static_cast<std::int64_t>(s.size()); }

}  // namespace kura
