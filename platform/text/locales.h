#pragma once

#include <cstdint>

namespace kura::platform {

// Locale identifier 0 is the engine's built-in "ANSI Standard" collation.
inline constexpr std::uint32_t kAnsiStandardLocale = 0;

// True for the built-in locale 0 and for every identifier the locale services know.
bool LocaleInstalled(std::uint32_t localeId);

}  // namespace kura::platform
