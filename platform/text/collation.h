#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;

// Linguistic string comparison of a locale, the engine's stand-in for the platform's
// string comparison with string-sort order and non-spacing marks ignored.
namespace kura::platform {

// An ICU collator of one locale with strength primary, case level on and alternate
// handling non-ignorable: accents and other non-spacing marks do not count, letter case
// does (lower case first), punctuation and spaces count as characters. Under primary
// strength Japanese kana type (hiragana, katakana) and width (full, half) do not count
// either. Comparing is safe from any number of threads at once.
class TLocaleCollator {
 public:
  // Throws ELocaleError when ICU has no collator for the locale.
  explicit TLocaleCollator(const std::string& icuLocale);

  // cp932 texts of the given lengths: -1, 0 or 1. Zero bytes inside a text count for
  // nothing. Byte sequences that are not cp932 characters (a lead byte without its trail
  // byte, unassigned codes) sort after every character.
  int Compare(std::string_view a, std::string_view b) const;
  // As Compare, letter case not counting either.
  int CompareIgnoringCase(std::string_view a, std::string_view b) const;

  int Compare(std::u16string_view a, std::u16string_view b) const;
  int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) const;

 private:
  struct TCollatorCloser {
    void operator()(UCollator* collator) const;
  };
  using TCollatorPtr = std::unique_ptr<UCollator, TCollatorCloser>;

  static TCollatorPtr Open(const std::string& icuLocale, bool caseLevel);

  TCollatorPtr caseSensitive_;
  TCollatorPtr caseInsensitive_;
};

// The collator of a listed locale, opened on first use and kept. Locale 0 compares
// bytes and has none: it, like an identifier that is not listed, raises ELocaleError.
const TLocaleCollator& LocaleCollator(std::uint32_t localeId);

}  // namespace kura::platform
