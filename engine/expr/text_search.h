#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Full-text matching of TEXTSEARCH and TEXTOCCURS: texts split into words under a table's
// text-index settings, and search words matched against the words of a value.
namespace kura {

// A table's text-index settings.
struct TTextIndexSettings {
  // Search words passed over, compared with case ignored.
  std::vector<std::string> stopWords;
  // Bytes that end a word.
  std::bitset<256> spaceChars;
  // Bytes kept in words; any other byte (neither space nor include) is dropped.
  std::bitset<256> includeChars;
};

// The settings of a table that stores none: 22 English stop words, the control bytes,
// blank and * + , - . / : ; < = > \ ` as spaces, letters, digits, the underscore and the
// bytes 128 to 254 included.
TTextIndexSettings DefaultTextIndexSettings();

// The longest word in bytes; longer words lose their further characters.
inline constexpr std::size_t kMaxTextWordBytes = 61;

// One distinct word of a text and how often it occurs (counted up to 65535).
struct TTextWord {
  std::string text;
  std::uint16_t occurrences = 0;
};

// Answers whether a word is kept; a hook that throws keeps it.
using TTokenFilter = std::function<bool(std::string_view word)>;

// Which text is split: a search text keeps "*" in its words (a trailing "*" makes a
// prefix), a value does not.
enum class TWordSource : std::uint8_t { wsValue, wsSearch };

// The words of cp932 `text` under `settings`, each offered to `tokenFilter` (may be
// empty), sorted by `localeId` with case ignored, a word repeated under that order listed
// once with its count (its first spelling kept). Double-byte characters stay whole: the
// sets are asked about their lead byte, and a word never ends half-way through one.
// Throws platform::ELocaleError for a locale that is not listed.
std::vector<TTextWord> SplitTextWords(std::string_view text, TWordSource source, const TTextIndexSettings& settings,
                                      std::uint32_t localeId, const TTokenFilter& tokenFilter);

// TEXTSEARCH over words from SplitTextWords: true when every search word matches a word
// of the value (case ignored), a word ending in "*" any word that begins with the rest,
// a stop word (without "*") always; true without search words.
bool TextSearchMatches(std::span<const TTextWord> searchWords, std::span<const TTextWord> valueWords,
                       const TTextIndexSettings& settings, std::uint32_t localeId);

// TEXTOCCURS: the sum over the search words of the counts of the value's words they
// match as above, stop words counting nothing.
std::int64_t TextOccurrences(std::span<const TTextWord> searchWords, std::span<const TTextWord> valueWords,
                             const TTextIndexSettings& settings, std::uint32_t localeId);

}  // namespace kura
