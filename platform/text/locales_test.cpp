/*
 * Checks the locale list that the local ICU data yields. The built-in entry must come first, and
 * identifiers, case-folded names and abbreviations must all be unique. Names must be ASCII and in
 * case-insensitive order. A few well-known locales are checked for their names and abbreviations.
 * The tests also check that name lookup ignores case and that only listed identifiers count as
 * installed.
 */
#include "platform/text/locales.h"

#include <strings.h>

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace kura::platform {
namespace {

TEST(ListLocales, StartsWithTheBuiltInLocaleThenSortsByUniqueNames) {
  const auto& locales = ListLocales();
  // More than 100 entries shows that ICU's locales were read, not just the built-in one.
  ASSERT_GT(locales.size(), 100u);
  EXPECT_EQ(locales[0].localeId, kAnsiStandardLocale);
  EXPECT_EQ(locales[0].name, "ANSI Standard");
  EXPECT_EQ(locales[0].abbreviation, "ANSI");

  std::set<std::uint32_t> ids;
  std::set<std::string> foldedNames;
  std::set<std::string> abbreviations;
  for (std::size_t i = 0; i < locales.size(); ++i) {
    const TLocaleEntry& locale = locales[i];
    EXPECT_TRUE(ids.insert(locale.localeId).second) << locale.name;
    std::string folded = locale.name;
    for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Names must stay unique after upper-casing; otherwise FindLocale by name could only ever
    // return the first of two entries.
    EXPECT_TRUE(foldedNames.insert(folded).second) << locale.name;
    EXPECT_TRUE(abbreviations.insert(locale.abbreviation).second) << locale.abbreviation;
    for (char c : locale.name) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << locale.name;
    if (i == 0) continue;
    // Every entry except the built-in one has a three-letter abbreviation and an ICU locale. The
    // built-in "ANSI" has four letters and no ICU locale.
    EXPECT_EQ(locale.abbreviation.size(), 3u) << locale.name;
    EXPECT_FALSE(locale.icuLocale.empty()) << locale.name;
    // Order is checked from the third entry on, because the first is placed outside the name
    // order. The check is strict, so neighbours never match ignoring case.
    if (i > 1) {
      EXPECT_LT(strcasecmp(locales[i - 1].name.c_str(), locale.name.c_str()), 0)
          << locales[i - 1].name << " / " << locale.name;
    }
  }
}

TEST(ListLocales, HoldsTheWellKnownLocales) {
  struct Expected {
    std::uint32_t localeId;
    const char* name;
    const char* abbreviation;
  };
  const Expected expected[] = {
      {0x0411, "Japanese (Japan)", "JPN"},
      {0x0409, "English (United States)", "ENU"},
      {0x0809, "English (United Kingdom)", "ENG"},
      {0x0407, "German (Germany)", "DEU"},
      {0x0C07, "German (Austria)", "DEA"},
      {kGermanPhoneBookLocale, "German (German Phone Book)", "DEP"},
      {0x040C, "French (France)", "FRA"},
  };
  for (const Expected& locale : expected) {
    const TLocaleEntry* entry = FindLocale(locale.localeId);
    ASSERT_NE(entry, nullptr) << locale.name;
    EXPECT_EQ(entry->name, locale.name);
    EXPECT_EQ(entry->abbreviation, locale.abbreviation) << locale.name;
  }
  // The phone-book entry reuses German (Germany)'s ICU locale and adds the phone-book collation
  // keyword.
  EXPECT_EQ(FindLocale(kGermanPhoneBookLocale)->icuLocale, "de_DE@collation=phonebook");
}

TEST(FindLocale, FindsByNameWithoutRegardToCase) {
  ASSERT_NE(FindLocale("german (GERMAN phone book)"), nullptr);
  EXPECT_EQ(FindLocale("german (GERMAN phone book)")->localeId, kGermanPhoneBookLocale);
  ASSERT_NE(FindLocale("ansi standard"), nullptr);
  EXPECT_EQ(FindLocale("ansi standard")->localeId, kAnsiStandardLocale);
  // Only whole names match, so a language name alone finds nothing.
  EXPECT_EQ(FindLocale("Japanese"), nullptr);
  EXPECT_EQ(FindLocale(""), nullptr);
}

TEST(LocaleInstalled, KnowsTheBuiltInAndTheListedLocalesOnly) {
  EXPECT_TRUE(LocaleInstalled(kAnsiStandardLocale));
  EXPECT_TRUE(LocaleInstalled(0x0411));
  EXPECT_TRUE(LocaleInstalled(kGermanPhoneBookLocale));
  EXPECT_FALSE(LocaleInstalled(0x0011));  // neutral Japanese: no country, not offered
  // Identifiers outside the list, small or large, are not installed.
  EXPECT_FALSE(LocaleInstalled(0x9999));
  EXPECT_FALSE(LocaleInstalled(0x7FFFFFFF));
  EXPECT_EQ(FindLocale(0x9999), nullptr);
}

}  // namespace
}  // namespace kura::platform
