/*
 * Builds the number and date settings of a locale identifier. kAnsiStandardLocale gets a fixed
 * English table. Any other identifier goes to a TPerLocaleCache that builds its settings with
 * IcuSettings. IcuSettings forces the Gregorian calendar and Latin digits on the entry's ICU
 * locale. It then opens ICU number and date formatters, reads their symbols and patterns, turns
 * the patterns into classic letters with ClassicDatePattern, and converts every text to cp932 with
 * LocaleTextToCp932. ICU failures throw ELocaleError.
 */
#include "platform/text/format_settings.h"

#include <memory>
#include <string_view>

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>

#include "platform/text/date_pattern.h"
#include "platform/text/locale_text.h"
#include "platform/text/locales.h"
#include "platform/text/per_locale_cache.h"

namespace kura::platform {
namespace {

void ThrowOnFailure(UErrorCode status, const std::string& what) {
  if (U_FAILURE(status)) throw ELocaleError(what + ": " + u_errorName(status));
}

const TFormatSettings& BuiltInSettings() {
  // The values follow TFormatSettings' declaration order: thousand separator ",", decimal ".", 2
  // currency decimals, date separator "-", and so on.
  static const TFormatSettings settings{",", ".", 2, "-", "yyyy-mm-dd", "dddd, mmmm dd, yyyy", ":", "AM", "PM", "hh:mm",
          "hh:mm:ss",
          {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
          {"January", "February", "March", "April", "May", "June", "July", "August",
           "September", "October", "November", "December"},
          {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
          {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}};
  return settings;
}

// The locale with the Gregorian calendar and Latin digits, whatever its defaults (Thai
// counts Buddhist years, Arabic locales use Arabic-Indic digits).
std::string GregorianLatin(const std::string& icuLocale) {
  std::string name = icuLocale;
  // Padding gives uloc_setKeywordValue room to rewrite the name in place. For example, "th_TH"
  // becomes "th_TH@calendar=gregorian;numbers=latn".
  name.resize(ULOC_FULLNAME_CAPACITY);
  UErrorCode status = U_ZERO_ERROR;
  uloc_setKeywordValue("calendar", "gregorian", name.data(), static_cast<int32_t>(name.size()),
                       &status);
  // If the first call failed, ICU makes this call return at once with the status unchanged, so the
  // single check covers both calls. The returned length is used to cut the padding.
  const int32_t length = uloc_setKeywordValue("numbers", "latn", name.data(),
                                              static_cast<int32_t>(name.size()), &status);
  ThrowOnFailure(status, "locale \"" + icuLocale + "\"");
  name.resize(static_cast<std::size_t>(length));
  return name;
}

using TDateFormatPtr = std::unique_ptr<UDateFormat, decltype(&udat_close)>;
using TNumberFormatPtr = std::unique_ptr<UNumberFormat, decltype(&unum_close)>;

TDateFormatPtr OpenDateFormat(const std::string& locale, UDateFormatStyle time, UDateFormatStyle date) {
  UErrorCode status = U_ZERO_ERROR;
  static const UChar kUtc[] = u"UTC";
  // Time style comes before date style; the time zone is fixed to UTC, given with its length of 3.
  TDateFormatPtr format(udat_open(time, date, locale.c_str(), kUtc, 3, nullptr, 0, &status),
                        &udat_close);
  ThrowOnFailure(status, "date format of \"" + locale + "\"");
  return format;
}

TNumberFormatPtr OpenNumberFormat(const std::string& locale, UNumberFormatStyle style) {
  UErrorCode status = U_ZERO_ERROR;
  TNumberFormatPtr format(unum_open(style, nullptr, 0, locale.c_str(), nullptr, &status), &unum_close);
  ThrowOnFailure(status, "number format of \"" + locale + "\"");
  return format;
}

// Reads an ICU text through a (buffer, capacity, status) call.
template <typename Read>
std::u16string ReadIcuText(Read read) {
  // Texts longer than 256 units report a buffer overflow, which throws.
  std::array<UChar, 256> buffer{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = read(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  ThrowOnFailure(status, "locale data");
  return {buffer.data(), static_cast<std::size_t>(length)};
}

std::u16string Pattern(const std::string& locale, UDateFormatStyle time, UDateFormatStyle date) {
  const TDateFormatPtr format = OpenDateFormat(locale, time, date);
  return ReadIcuText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    // Passing false asks for the pattern in ICU's own letters, which is what ClassicDatePattern
    // parses.
    return udat_toPattern(format.get(), false, buffer, capacity, status);
  });
}

std::string Symbol(const UDateFormat* format, UDateFormatSymbolType type, int32_t index) {
  return LocaleTextToCp932(ReadIcuText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    return udat_getSymbols(format, type, index, buffer, capacity, status);
  }));
}

std::string Symbol(const UNumberFormat* format, UNumberFormatSymbol symbol) {
  return LocaleTextToCp932(ReadIcuText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
    return unum_getSymbol(format, symbol, buffer, capacity, status);
  }));
}

std::string Separator(const std::u16string& pattern, std::string_view otherwise) {
  const std::u16string separator = PatternSeparator(pattern);
  // Falls back to the built-in separator when no literal between two fields has one.
  return separator.empty() ? std::string(otherwise) : LocaleTextToCp932(separator);
}

TFormatSettings IcuSettings(const TLocaleEntry& entry) {
  const TFormatSettings& builtIn = BuiltInSettings();
  const std::string locale = GregorianLatin(entry.icuLocale);
  TFormatSettings settings;

  const TNumberFormatPtr decimal = OpenNumberFormat(locale, UNUM_DECIMAL);
  settings.thousandSeparator = Symbol(decimal.get(), UNUM_GROUPING_SEPARATOR_SYMBOL);
  settings.decimalSeparator = Symbol(decimal.get(), UNUM_DECIMAL_SEPARATOR_SYMBOL);
  // The currency formatter lives only for this expression and is read just for its fraction
  // digits, which is 0 for Japanese.
  settings.currencyDecimals =
      unum_getAttribute(OpenNumberFormat(locale, UNUM_CURRENCY).get(), UNUM_MAX_FRACTION_DIGITS);

  // The short date pattern feeds both the date separator and the short date format. The medium
  // time pattern serves as the long time format and gives the time separator.
  const std::u16string shortDate = Pattern(locale, UDAT_NONE, UDAT_SHORT);
  const std::u16string longTime = Pattern(locale, UDAT_MEDIUM, UDAT_NONE);
  settings.dateSeparator = Separator(shortDate, builtIn.dateSeparator);
  settings.shortDateFormat = LocaleTextToCp932(ClassicDatePattern(shortDate));
  settings.longDateFormat = LocaleTextToCp932(ClassicDatePattern(Pattern(locale, UDAT_NONE, UDAT_FULL)));
  settings.timeSeparator = Separator(longTime, builtIn.timeSeparator);
  settings.shortTimeFormat = LocaleTextToCp932(ClassicDatePattern(Pattern(locale, UDAT_SHORT, UDAT_NONE)));
  settings.longTimeFormat = LocaleTextToCp932(ClassicDatePattern(longTime));

  // This formatter is opened only for its symbols: the AM and PM strings at indexes 0 and 1, and
  // the month and weekday names.
  const TDateFormatPtr symbols = OpenDateFormat(locale, UDAT_NONE, UDAT_SHORT);
  settings.timeAMString = Symbol(symbols.get(), UDAT_AM_PMS, 0);
  settings.timePMString = Symbol(symbols.get(), UDAT_AM_PMS, 1);
  for (int32_t month = 0; month < 12; ++month) {
    settings.shortMonthNames[month] = Symbol(symbols.get(), UDAT_SHORT_MONTHS, month);
    settings.longMonthNames[month] = Symbol(symbols.get(), UDAT_MONTHS, month);
  }
  // ICU numbers the weekdays from 1 (Sunday).
  for (int32_t day = 0; day < 7; ++day) {
    // ICU's index 0 is unused, so Sunday is 1. day 0 therefore reads index 1 and fills the
    // Sunday-first arrays.
    settings.shortDayNames[day] = Symbol(symbols.get(), UDAT_SHORT_WEEKDAYS, day + 1);
    settings.longDayNames[day] = Symbol(symbols.get(), UDAT_WEEKDAYS, day + 1);
  }
  return settings;
}

}  // namespace

const TFormatSettings& LocaleFormatSettings(std::uint32_t localeId) {
  // The fixed table bypasses both ICU and the cache.
  if (localeId == kAnsiStandardLocale) return BuiltInSettings();
  // A function-local static, so it is constructed once, with thread-safe initialisation.
  static const TPerLocaleCache<TFormatSettings> settings(IcuSettings);
  return settings.Get(localeId);
}

}  // namespace kura::platform
