/*
 * Wraps ICU collators for locale-aware comparison. Each TLocaleCollator holds two collators of one
 * locale, one with case level on and one with it off. Every overload reduces ucol_strcoll's result
 * to -1, 0 or 1, and the cp932 overloads first convert both texts to UTF-16. LocaleCollator builds
 * collators per listed locale through a function-local static cache.
 */
#include "platform/text/collation.h"

#include <unicode/ucol.h>

#include "platform/text/cp932_utf16.h"
#include "platform/text/locales.h"
#include "platform/text/per_locale_cache.h"

namespace kura::platform {
namespace {

int Sign(UCollationResult result) { return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0; }

int Collate(const UCollator* collator, std::u16string_view a, std::u16string_view b) {
  return Sign(ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                           static_cast<int32_t>(b.size())));
}

int CollateCp932(const UCollator* collator, std::string_view a, std::string_view b) {
  const TCp932AsUtf16 wideA(a);
  const TCp932AsUtf16 wideB(b);
  return Collate(collator, wideA.View(), wideB.View());
}

}  // namespace

void TLocaleCollator::TCollatorCloser::operator()(UCollator* collator) const { ucol_close(collator); }

TLocaleCollator::TCollatorPtr TLocaleCollator::Open(const std::string& icuLocale, bool caseLevel) {
  UErrorCode status = U_ZERO_ERROR;
  TCollatorPtr collator(ucol_open(icuLocale.c_str(), &status));
  // Primary strength alone ignores accents and case; the case-level attribute then adds case back
  // as its own level, for the case-sensitive collator only.
  if (U_SUCCESS(status)) ucol_setStrength(collator.get(), UCOL_PRIMARY);
  // ICU calls return at once on a failed status and leave it as it is, so the single check below
  // reports the first error. ucol_setStrength is guarded because it takes no status.
  ucol_setAttribute(collator.get(), UCOL_CASE_LEVEL, caseLevel ? UCOL_ON : UCOL_OFF, &status);
  // Non-ignorable handling makes punctuation and spaces count, so "co-op" sorts before "coop".
  ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  if (U_FAILURE(status)) {
    throw ELocaleError("no collator for locale \"" + icuLocale + "\": " + u_errorName(status));
  }
  return collator;
}

TLocaleCollator::TLocaleCollator(const std::string& icuLocale)
    : caseSensitive_(Open(icuLocale, true)), caseInsensitive_(Open(icuLocale, false)) {}

int TLocaleCollator::Compare(std::string_view a, std::string_view b) const {
  return CollateCp932(caseSensitive_.get(), a, b);
}

int TLocaleCollator::CompareIgnoringCase(std::string_view a, std::string_view b) const {
  return CollateCp932(caseInsensitive_.get(), a, b);
}

int TLocaleCollator::Compare(std::u16string_view a, std::u16string_view b) const {
  return Collate(caseSensitive_.get(), a, b);
}

int TLocaleCollator::CompareIgnoringCase(std::u16string_view a, std::u16string_view b) const {
  return Collate(caseInsensitive_.get(), a, b);
}

const TLocaleCollator& LocaleCollator(std::uint32_t localeId) {
  // This check comes before the cache, so no collator is ever built for the built-in locale.
  if (localeId == kAnsiStandardLocale) {
    throw ELocaleError("the built-in locale compares bytes and has no collator");
  }
  static const TPerLocaleCache<TLocaleCollator> collators(
      [](const TLocaleEntry& entry) { return TLocaleCollator(entry.icuLocale); });
  return collators.Get(localeId);
}

}  // namespace kura::platform
