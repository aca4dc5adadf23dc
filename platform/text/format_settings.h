#pragma once

#include <array>
#include <cstdint>
#include <string>

// Number and date formats of a locale, for the engine's text conversions.
namespace kura::platform {

// All texts in cp932; patterns in the classic letters (yyyy, mm, dd, ddd(d), mmm(m),
// hh, nn, ss, zzz, ampm, '/' and ':' for the separators, quoted literals).
struct TFormatSettings {
  std::string thousandSeparator;
  std::string decimalSeparator;
  int currencyDecimals = 0;
  std::string dateSeparator;
  std::string shortDateFormat;
  std::string longDateFormat;
  std::string timeSeparator;
  std::string timeAMString;
  std::string timePMString;
  std::string shortTimeFormat;
  std::string longTimeFormat;
  std::array<std::string, 12> shortMonthNames;  // January first
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;  // Sunday first
  std::array<std::string, 7> longDayNames;
};

// The format settings of a listed locale, built on first use and kept. Locale 0 has the
// engine's fixed settings: "," "." 2 "-" "yyyy-mm-dd" "dddd, mmmm dd, yyyy" ":" "AM"
// "PM" "hh:mm" "hh:mm:ss" and English names. Other locales take ICU's Gregorian
// patterns (short date, full date, short time, medium time) and symbols with Latin
// digits; see ClassicDatePattern for the pattern letters. Throws ELocaleError for an
// identifier that is not listed.
const TFormatSettings& LocaleFormatSettings(std::uint32_t localeId);

}  // namespace kura::platform
