#pragma once

#include <array>
#include <cstdint>

namespace kura::platform {

// The 256 byte values in a locale's collation order: entry 0 is the lowest character,
// entry 255 the highest. Key padding fills with its first and last entries.
using TCollationTable = std::array<unsigned char, 256>;

// The collation table of a listed locale, built on first use and kept: entries 0-30 hold
// the bytes 0-30 (control characters keep their places); entries 31-255 hold the bytes
// 31-255 sorted by the locale's case-sensitive comparison of one-byte texts, equal ones
// in byte order. Locale 0 keeps byte order (the identity). A byte that is not a whole
// cp932 character (a lead byte alone, an undefined byte) sorts after every character, so
// the lead bytes and the undefined bytes end the table. Throws ELocaleError for an
// identifier that is not listed.
const TCollationTable& LocaleCollationTable(std::uint32_t localeId);

}  // namespace kura::platform
