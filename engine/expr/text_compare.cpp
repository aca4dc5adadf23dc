#include "engine/expr/text_compare.h"

#include <algorithm>

#include "engine/expr/cp932_chars.h"
#include "platform/text/charset.h"
#include "platform/text/collation.h"
#include "platform/text/locales.h"

namespace kura {
namespace {

unsigned char AsciiUpper(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

// Byte order with the letters upper-cased on the fly, which compares as upper-cased
// copies would without making them.
int CompareBytes(std::string_view a, std::string_view b, bool ignoreCase) {
  const std::size_t common = std::min(a.size(), b.size());
  bool trailByte = false;
  for (std::size_t i = 0; i < common; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (ignoreCase && !trailByte) {
      x = AsciiUpper(x);
      y = AsciiUpper(y);
    }
    if (x != y) return x < y ? -1 : 1;
    // Equal so far, so both texts have their character boundaries in the same places.
    trailByte = !trailByte && platform::IsCp932LeadByte(x);
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

int CompareTexts(std::uint32_t localeId, std::string_view a, std::string_view b, bool ignoreCase,
                 std::size_t prefixChars) {
  if (prefixChars != std::string_view::npos) {
    a = a.substr(0, Cp932CharOffset(a, prefixChars));
    b = b.substr(0, Cp932CharOffset(b, prefixChars));
  }
  if (localeId == platform::kAnsiStandardLocale) return CompareBytes(a, b, ignoreCase);
  const platform::TLocaleCollator& collator = platform::LocaleCollator(localeId);
  return ignoreCase ? collator.CompareIgnoringCase(a, b) : collator.Compare(a, b);
}

}  // namespace kura
