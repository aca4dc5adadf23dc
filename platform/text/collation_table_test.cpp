/*
 * Checks LocaleCollationTable. The built-in locale must give the identity. For US English and
 * Japanese, the table must be a permutation of all 256 bytes whose first 31 entries keep their
 * places. Neighbours must never decrease under the locale's collator, with ties in byte order.
 * Letters must interleave lower case before upper case, and the table must end with the bytes that
 * are no whole cp932 character.
 */
#include "platform/text/collation_table.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/charset.h"
#include "platform/text/collation.h"
#include "platform/text/locales.h"

namespace kura::platform {
namespace {

// Gives 256 when the byte is absent.
std::size_t PositionOf(const TCollationTable& table, unsigned char byte) {
  return static_cast<std::size_t>(std::find(table.begin(), table.end(), byte) - table.begin());
}

TEST(LocaleCollationTable, KeepsByteOrderForTheBuiltInLocale) {
  const TCollationTable& table = LocaleCollationTable(kAnsiStandardLocale);
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i], i);
}

TEST(LocaleCollationTable, SortsTheBytesFrom31ByTheLocale) {
  for (const std::uint32_t localeId : {0x0409u, 0x0411u}) {
    const TCollationTable& table = LocaleCollationTable(localeId);
    std::vector<unsigned char> sorted(table.begin(), table.end());
    std::sort(sorted.begin(), sorted.end());
    // Sorting a copy and finding exactly 0 to 255 proves each byte appears once.
    for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i) << "not a permutation";
    for (std::size_t i = 0; i < 31; ++i) EXPECT_EQ(table[i], i);

    const TLocaleCollator& collator = LocaleCollator(localeId);
    for (std::size_t i = 31; i + 1 < table.size(); ++i) {
      const char a = static_cast<char>(table[i]);
      const char b = static_cast<char>(table[i + 1]);
      // Each pair of neighbours is compared as one-byte texts, the way the table was sorted.
      const int order = collator.Compare(std::string_view(&a, 1), std::string_view(&b, 1));
      EXPECT_LE(order, 0) << std::hex << int(table[i]) << " before " << int(table[i + 1]);
      if (order == 0) {
        EXPECT_LT(table[i], table[i + 1]) << "equal bytes keep byte order";
      }
    }
    // Letters by alphabet, lower case first: a A b B.
    const std::size_t a = PositionOf(table, 'a');
    // Lower and upper case of a letter are adjacent, and the next letter follows at once.
    EXPECT_EQ(PositionOf(table, 'A'), a + 1);
    EXPECT_EQ(PositionOf(table, 'b'), a + 2);
    EXPECT_EQ(PositionOf(table, 'B'), a + 3);

    // The bytes that are no whole character (lead bytes, undefined bytes) end the table.
    std::vector<unsigned char> notCharacters;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      // The list holds the lead bytes plus 80, A0 and FD to FF, in ascending byte order.
      if (IsCp932LeadByte(static_cast<unsigned char>(byte)) || byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
        notCharacters.push_back(static_cast<unsigned char>(byte));
      }
    }
    // The table's tail must match the list entry for entry, so those bytes must also stand in byte
    // order.
    EXPECT_TRUE(std::equal(notCharacters.begin(), notCharacters.end(),
                           table.end() - static_cast<std::ptrdiff_t>(notCharacters.size())));
  }
}

TEST(LocaleCollationTable, RefusesUnknownLocales) {
  EXPECT_THROW(LocaleCollationTable(0x9999), ELocaleError);
}

}  // namespace
}  // namespace kura::platform
