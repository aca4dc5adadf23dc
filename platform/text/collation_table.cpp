/*
 * Builds 256-entry byte orderings per locale. The built-in locale gets the identity. Any other
 * locale gets the identity with entries from 31 on stably sorted by its case-sensitive collator,
 * each byte compared as a one-byte cp932 text. Each table is built once through a per-locale
 * cache.
 */
#include "platform/text/collation_table.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "platform/text/collation.h"
#include "platform/text/locales.h"
#include "platform/text/per_locale_cache.h"

namespace kura::platform {
namespace {

// The first byte the collation orders; those below keep their own places.
constexpr std::size_t kFirstSortedByte = 31;

TCollationTable ByteOrder() {
  TCollationTable table{};
  std::iota(table.begin(), table.end(), 0);
  return table;
}

TCollationTable SortedTable(const TLocaleCollator& collator) {
  TCollationTable table = ByteOrder();
  const auto asText = [](const unsigned char& byte) {
    return std::string_view(reinterpret_cast<const char*>(&byte), 1);
  };
  // Because the sort starts from byte order and is stable, bytes that compare equal stay in
  // ascending byte order.
  std::stable_sort(table.begin() + kFirstSortedByte, table.end(),
                   [&](const unsigned char& a, const unsigned char& b) {
                     return collator.Compare(asText(a), asText(b)) < 0;
                   });
  return table;
}

}  // namespace

const TCollationTable& LocaleCollationTable(std::uint32_t localeId) {
  static const TCollationTable byteOrder = ByteOrder();
  // The built-in locale has no collator, so it gets the fixed identity table.
  if (localeId == kAnsiStandardLocale) return byteOrder;
  static const TPerLocaleCache<TCollationTable> tables(
      [](const TLocaleEntry& entry) { return SortedTable(LocaleCollator(entry.localeId)); });
  return tables.Get(localeId);
}

}  // namespace kura::platform
