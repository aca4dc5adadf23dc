/*
 * Builds, once per process, the list of locales the engine offers from what ICU knows.
 * SpecificLocales collects the Windows identifiers of ICU's locales that name a country and carry
 * no variant. AbbreviationSourceOf and AssignAbbreviations give each one a three-letter
 * abbreviation, and EnglishName gives each an ASCII name. TLocaleList adds German with phone-book
 * collation, sorts by name, puts "ANSI Standard" first and indexes the result by identifier. The
 * public functions only read that list through Locales().
 */
#include "platform/text/locales.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

#include <unicode/uloc.h>

#include "platform/text/locale_abbreviations.h"
#include "platform/text/locale_text.h"

namespace kura::platform {
namespace {

// The identifier of German (Germany); the phone-book entry is added right after it.
constexpr std::uint32_t kGermanGermany = 0x0407;

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Three-way comparison with ASCII letters folded to upper case and other bytes compared by
// unsigned value. A name that is a prefix of the other sorts first: "Eng" against "english" gives
// -1, and "abc" against "ABC" gives 0.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto [endA, endB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                          [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
  if (endA == a.end()) return endB == b.end() ? 0 : -1;
  if (endB == b.end()) return 1;
  return static_cast<unsigned char>(FoldAscii(*endA)) < static_cast<unsigned char>(FoldAscii(*endB)) ? -1
                                                                                                    : 1;
}

// The ICU locale ICU itself gives for the identifier; empty when none.
std::string IcuLocaleOf(std::uint32_t localeId) {
  std::array<char, ULOC_FULLNAME_CAPACITY> name{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      uloc_getLocaleForLCID(localeId, name.data(), static_cast<int32_t>(name.size()), &status);
  // A failed lookup and an identifier without an ICU locale both give the empty string.
  if (U_FAILURE(status) || length <= 0) return {};
  return std::string(name.data(), static_cast<std::size_t>(length));
}

std::string CountryOf(const std::string& icuLocale) {
  std::array<char, ULOC_COUNTRY_CAPACITY> country{};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getCountry(icuLocale.c_str(), country.data(), static_cast<int32_t>(country.size()), &status);
  // Numeric regions come back as digits, for example "029".
  return U_SUCCESS(status) ? std::string(country.data()) : std::string();
}

bool HasVariant(const std::string& icuLocale) {
  std::array<char, ULOC_FULLNAME_CAPACITY> variant{};
  UErrorCode status = U_ZERO_ERROR;
  // Only the returned length is used: a positive length means the locale carries a variant.
  return uloc_getVariant(icuLocale.c_str(), variant.data(), static_cast<int32_t>(variant.size()),
                         &status) > 0;
}

std::string EnglishName(const std::string& icuLocale) {
  std::array<UChar, 256> name{};
  UErrorCode status = U_ZERO_ERROR;
  // The display name in English, at most 256 UTF-16 units.
  const int32_t length = uloc_getDisplayName(icuLocale.c_str(), "en", name.data(),
                                             static_cast<int32_t>(name.size()), &status);
  if (U_FAILURE(status)) return {};
  // Folded to ASCII, so that name lookup and sorting need only ASCII case folding.
  return LocaleTextToAscii({name.data(), static_cast<std::size_t>(length)});
}

// Every Windows identifier of ICU's available locales whose own locale is specific: it
// names a country and carries no variant (neutral languages and "en_US_POSIX" are not).
std::vector<std::pair<std::uint32_t, std::string>> SpecificLocales() {
  // A set, because several ICU locales can map to one identifier. It also keeps the identifiers
  // ascending, which becomes the order of the returned list.
  std::set<std::uint32_t> ids;
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    if (const std::uint32_t id = uloc_getLCID(uloc_getAvailable(i)); id != 0) ids.insert(id);
  }
  std::vector<std::pair<std::uint32_t, std::string>> locales;
  for (std::uint32_t id : ids) {
    // The locale kept is the one ICU maps the identifier back to, not whichever available locale
    // produced the identifier.
    std::string icuLocale = IcuLocaleOf(id);
    if (!icuLocale.empty() && !CountryOf(icuLocale).empty() && !HasVariant(icuLocale)) {
      locales.emplace_back(id, std::move(icuLocale));
    }
  }
  return locales;
}

TAbbreviationSource AbbreviationSourceOf(std::uint32_t id, const std::string& icuLocale) {
  // The three-letter ISO code, which is empty for regions that have none.
  std::string country = uloc_getISO3Country(icuLocale.c_str());
  if (country.empty()) country = CountryOf(icuLocale);  // regions such as "029"
  return {id, uloc_getISO3Language(icuLocale.c_str()), std::move(country)};
}

class TLocaleList {
 public:
  TLocaleList() {
    const auto locales = SpecificLocales();
    std::vector<TAbbreviationSource> sources;
    for (const auto& [id, icuLocale] : locales) sources.push_back(AbbreviationSourceOf(id, icuLocale));
    // One abbreviation per source in the same order, so abbreviations[i] belongs to locales[i].
    // "ANSI" and "DEP" are reserved for the two entries added here.
    const std::vector<std::string> abbreviations = AssignAbbreviations(sources, {"ANSI", "DEP"});

    for (std::size_t i = 0; i < locales.size(); ++i) {
      const auto& [id, icuLocale] = locales[i];
      std::string name = EnglishName(icuLocale);
      // A locale without an abbreviation (no language code) or without an English name is left out
      // of the list.
      if (abbreviations[i].empty() || name.empty()) continue;
      entries_.push_back({id, std::move(name), abbreviations[i], icuLocale});
      if (id == kGermanGermany) {
        entries_.push_back({kGermanPhoneBookLocale, "German (German Phone Book)", "DEP",
                            icuLocale + "@collation=phonebook"});
      }
    }
    // Sorts by name, ignoring ASCII case. Names that are equal this way are ordered by their
    // bytes, so the result does not depend on the input order.
    std::sort(entries_.begin(), entries_.end(), [](const TLocaleEntry& a, const TLocaleEntry& b) {
      const int order = CompareIgnoringAsciiCase(a.name, b.name);
      return order != 0 ? order < 0 : a.name < b.name;
    });
    // Inserted after sorting, so the built-in locale stays first whatever its name.
    entries_.insert(entries_.begin(), {kAnsiStandardLocale, "ANSI Standard", "ANSI", ""});
    // Built last, because sorting and the insertion at the front move every entry. The stored
    // indexes stay valid because entries_ is not changed after construction.
    for (std::size_t i = 0; i < entries_.size(); ++i) byId_.emplace(entries_[i].localeId, i);
  }

  const std::vector<TLocaleEntry>& Entries() const { return entries_; }

  const TLocaleEntry* Find(std::uint32_t localeId) const {
    const auto found = byId_.find(localeId);
    return found == byId_.end() ? nullptr : &entries_[found->second];
  }

 private:
  std::vector<TLocaleEntry> entries_;
  std::unordered_map<std::uint32_t, std::size_t> byId_;
};

const TLocaleList& Locales() {
  // Built on the first call from any thread; C++ runs this initialisation once even when callers
  // arrive at the same time.
  static const TLocaleList list;
  return list;
}

}  // namespace

const std::vector<TLocaleEntry>& ListLocales() { return Locales().Entries(); }

const TLocaleEntry* FindLocale(std::uint32_t localeId) { return Locales().Find(localeId); }

const TLocaleEntry* FindLocale(std::string_view name) {
  const auto& entries = ListLocales();
  // A linear scan that returns the first whole-name match. The built-in "ANSI Standard" can be
  // found too.
  const auto found = std::find_if(entries.begin(), entries.end(), [name](const TLocaleEntry& entry) {
    return CompareIgnoringAsciiCase(entry.name, name) == 0;
  });
  return found == entries.end() ? nullptr : &*found;
}

// Identifier 0 counts as installed because the list always holds the built-in entry.
bool LocaleInstalled(std::uint32_t localeId) { return FindLocale(localeId) != nullptr; }

}  // namespace kura::platform
