#pragma once

#include <string>
#include <string_view>

// ICU date and time patterns in the classic pattern letters the engine formats with.
namespace kura::platform {

// The classic form of an ICU pattern (UTF-16 in and out). Fields map as follows; other
// ICU fields (time zones, quarters, weeks, day of year) are dropped:
//   y Y u (any width)  -> yyyy   (two-digit years widen: dates read back keep their century)
//   M L                -> m, mm, mmm (short name), mmmm (long name) by width
//   d                  -> d, dd
//   E c e              -> ddd (up to 3 letters), dddd (4 or more)
//   G                  -> gg (era)
//   H k h K            -> h, hh (12-hour when the pattern has ampm)
//   m                  -> n, nn (minutes)
//   s                  -> s, ss
//   S                  -> z (1-2 letters), zzz (3 or more)
//   a b B              -> ampm
// Literal text stays, its space separators (no-break, narrow) as plain spaces and without
// format controls (bidirectional marks); a literal run holding a letter, a quote or a
// character beyond ASCII is quoted ('年', 'de'), with double quotes when it holds an
// apostrophe. The result is trimmed of spaces at both ends.
std::u16string ClassicDatePattern(std::u16string_view icuPattern);

// The separator of a pattern: the first character other than a space of the first
// literal between two fields that has one (spaces and format controls read as above);
// empty when there is none. "y/MM/dd" gives "/", "dd.MM.yy" ".", "H:mm:ss" ":".
std::u16string PatternSeparator(std::u16string_view icuPattern);

}  // namespace kura::platform
