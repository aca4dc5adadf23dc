#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The locales the engine offers for collation, case mapping and formats, after ICU.
namespace kura::platform {

// Locale identifier 0 is the engine's built-in "ANSI Standard" collation.
inline constexpr std::uint32_t kAnsiStandardLocale = 0;
// German (Germany) with the phone-book collation (sort identifier 1).
inline constexpr std::uint32_t kGermanPhoneBookLocale = 0x10407;

class ELocaleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TLocaleEntry {
  // Windows locale identifier (LCID).
  std::uint32_t localeId = 0;
  // English name in ASCII, "Japanese (Japan)".
  std::string name;
  // Three letters, "JPN".
  std::string abbreviation;
  // The ICU locale, "ja_JP"; empty for the built-in locale.
  std::string icuLocale;
};

// The built-in locale 0 "ANSI Standard" first, then, sorted by name, every specific
// locale (language and country) ICU knows with a Windows identifier, and German with
// phone-book collation. Built once, on first use; safe from any thread. docs/locales.md
// gives the rules.
const std::vector<TLocaleEntry>& ListLocales();

// The listed locale with this identifier, or null.
const TLocaleEntry* FindLocale(std::uint32_t localeId);

// The listed locale with this name (ASCII letters compared without regard to case), or
// null.
const TLocaleEntry* FindLocale(std::string_view name);

// True for the built-in locale 0 and every listed identifier.
bool LocaleInstalled(std::uint32_t localeId);

}  // namespace kura::platform
