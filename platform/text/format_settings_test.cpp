/*
 * Checks the fixed table of the built-in locale, ICU-derived settings for several locale
 * identifiers, and the refusal of an unlisted identifier. Expected texts are cp932 bytes written
 * as escapes, because every field of the settings is cp932.
 */
#include "platform/text/format_settings.h"

#include <gtest/gtest.h>

#include "platform/text/locales.h"

namespace kura::platform {
namespace {

TEST(LocaleFormatSettings, BuiltInLocaleHasTheFixedSettings) {
  const TFormatSettings& settings = LocaleFormatSettings(kAnsiStandardLocale);
  EXPECT_EQ(settings.thousandSeparator, ",");
  EXPECT_EQ(settings.decimalSeparator, ".");
  EXPECT_EQ(settings.currencyDecimals, 2);
  EXPECT_EQ(settings.dateSeparator, "-");
  EXPECT_EQ(settings.shortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(settings.longDateFormat, "dddd, mmmm dd, yyyy");
  EXPECT_EQ(settings.timeSeparator, ":");
  EXPECT_EQ(settings.timeAMString, "AM");
  EXPECT_EQ(settings.timePMString, "PM");
  EXPECT_EQ(settings.shortTimeFormat, "hh:mm");
  EXPECT_EQ(settings.longTimeFormat, "hh:mm:ss");
  EXPECT_EQ(settings.longMonthNames[0], "January");
  EXPECT_EQ(settings.shortMonthNames[11], "Dec");
  EXPECT_EQ(settings.longDayNames[0], "Sunday");
  EXPECT_EQ(settings.shortDayNames[6], "Sat");
}

TEST(LocaleFormatSettings, JapaneseComesFromIcu) {
  const TFormatSettings& settings = LocaleFormatSettings(0x0411);
  EXPECT_EQ(settings.dateSeparator, "/");
  // ICU's two-letter month becomes "mm", and its year becomes "yyyy".
  EXPECT_EQ(settings.shortDateFormat, "yyyy/mm/dd");
  EXPECT_EQ(settings.longDateFormat, "yyyy'\x94\x4E'm'\x8C\x8E'd'\x93\xFA'dddd");  // 年 月 日
  EXPECT_EQ(settings.timeSeparator, ":");
  // There is no "ampm", so the hour stays plain "h".
  EXPECT_EQ(settings.shortTimeFormat, "h:nn");
  EXPECT_EQ(settings.longTimeFormat, "h:nn:ss");
  EXPECT_EQ(settings.decimalSeparator, ".");
  EXPECT_EQ(settings.thousandSeparator, ",");
  // Comes from the currency formatter's maximum fraction digits, not from the decimal formatter.
  EXPECT_EQ(settings.currencyDecimals, 0);
  EXPECT_EQ(settings.timeAMString, "\x8C\xDF\x91\x4F");            // 午前
  EXPECT_EQ(settings.longMonthNames[0], "1\x8C\x8E");              // 1月
  EXPECT_EQ(settings.longDayNames[0], "\x93\xFA\x97\x6A\x93\xFA");  // 日曜日
  EXPECT_EQ(settings.shortDayNames[1], "\x8C\x8E");                 // 月
}

TEST(LocaleFormatSettings, OtherLocalesUseGregorianPatternsAndLatinDigits) {
  const TFormatSettings& english = LocaleFormatSettings(0x0409);
  EXPECT_EQ(english.shortDateFormat, "m/d/yyyy");
  EXPECT_EQ(english.longDateFormat, "dddd, mmmm d, yyyy");
  EXPECT_EQ(english.shortTimeFormat, "h:nn ampm");
  EXPECT_EQ(english.currencyDecimals, 2);

  const TFormatSettings& german = LocaleFormatSettings(0x0407);
  EXPECT_EQ(german.decimalSeparator, ",");
  EXPECT_EQ(german.thousandSeparator, ".");
  EXPECT_EQ(german.dateSeparator, ".");
  EXPECT_EQ(german.shortDateFormat, "dd.mm.yyyy");
  // Expects LocaleTextToCp932 to give a plain letter where ICU's name has a character that cp932
  // lacks.
  EXPECT_EQ(german.longMonthNames[2], "Marz");  // cp932 has no umlauts
  // The phone book identifier differs, yet it yields the same long date format.
  EXPECT_EQ(LocaleFormatSettings(kGermanPhoneBookLocale).longDateFormat, german.longDateFormat);

  const TFormatSettings& arabic = LocaleFormatSettings(0x0401);  // Saudi Arabia
  // Through GregorianLatin, this locale gets Latin digits and a Gregorian "d/m/yyyy" pattern.
  EXPECT_EQ(arabic.decimalSeparator, ".");
  EXPECT_EQ(arabic.shortDateFormat, "d/m/yyyy");
  EXPECT_EQ(arabic.dateSeparator, "/");

  const TFormatSettings& finnish = LocaleFormatSettings(0x040B);
  // The separator is read from the medium time pattern.
  EXPECT_EQ(finnish.timeSeparator, ".");
  // The expected value is a plain space, not ICU's no-break space.
  EXPECT_EQ(finnish.thousandSeparator, " ");  // a no-break space in ICU
}

TEST(LocaleFormatSettings, RefusesUnknownLocales) {
  // An identifier expected to be missing from the list must throw rather than fall back to the
  // fixed table.
  EXPECT_THROW(LocaleFormatSettings(0x9999), ELocaleError);
}

}  // namespace
}  // namespace kura::platform
