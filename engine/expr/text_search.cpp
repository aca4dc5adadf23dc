/*
 * Splits cp932 texts into sorted, distinct words with counts, and matches search words against a
 * value's words for TEXTSEARCH and TEXTOCCURS. SplitTextWords walks the text one character at a
 * time and asks the settings' byte sets about each lead byte, to decide whether the character is
 * kept, ends a word, or is dropped. It then stable-sorts the words with case ignored under the
 * locale and merges neighbours that compare equal. MatchCount looks each search word up in those
 * sorted value words: by binary search for a plain word, by a linear scan for a trailing "*"
 * prefix, or it passes over a stop word. The binary search depends on the value words being in the
 * order that SplitTextWords produces.
 */
#include "engine/expr/text_search.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "engine/expr/cp932_chars.h"
#include "engine/expr/text_compare.h"

namespace kura {
namespace {

// Word counts stop growing at 65535, the largest value TTextWord::occurrences can hold.
constexpr std::uint16_t kMaxOccurrences = std::numeric_limits<std::uint16_t>::max();

// An empty filter keeps every word. Any exception from the hook is swallowed, and that word is
// kept.
bool KeepsWord(const TTokenFilter& tokenFilter, std::string_view word) {
  if (!tokenFilter) return true;
  try {
    return tokenFilter(word);
  } catch (...) {
    return true;  // a failing hook must not lose words
  }
}

// The single order used both to sort and merge words and to find them. lower_bound in MatchCount
// only works because it uses the same order that stable_sort used.
int CompareWords(std::uint32_t localeId, std::string_view a, std::string_view b) {
  return CompareTexts(localeId, a, b, /*ignoreCase=*/true);
}

// The occurrences of the value's words that one search word matches; nullopt for a stop
// word, which is passed over.
std::optional<std::int64_t> MatchCount(std::string_view searchWord, std::span<const TTextWord> valueWords,
                                       const TTextIndexSettings& settings, std::uint32_t localeId) {
  // The prefix form is checked before stop words, so "the*" is not passed over: in "the theme" it
  // matches both words, giving 2. A lone "*" has an empty prefix of zero characters and matches
  // every word, so "a b b" gives 1 + 2 = 3.
  if (searchWord.ends_with('*')) {
    const std::string_view prefix = searchWord.substr(0, searchWord.size() - 1);
    // Measured in characters, not bytes, because CompareTexts counts a double-byte character as
    // one character of prefixChars.
    const std::size_t prefixChars = Cp932CharCount(prefix);
    std::int64_t count = 0;
    // A scan, not a search: under a locale's collation the words with a given beginning
    // need not sort next to each other.
    for (const TTextWord& word : valueWords) {
      if (CompareTexts(localeId, word.text, prefix, /*ignoreCase=*/true, prefixChars) == 0) count += word.occurrences;
    }
    return count;
  }
  // Stop words are compared in the same case-ignoring locale order, so "RED" is passed over when
  // "red" is a stop word.
  if (std::ranges::any_of(settings.stopWords, [&](const std::string& stopWord) {
        return CompareWords(localeId, stopWord, searchWord) == 0;
      })) {
    return std::nullopt;
  }
  const auto found = std::ranges::lower_bound(
      valueWords, searchWord,
      [localeId](std::string_view a, std::string_view b) { return CompareWords(localeId, a, b) < 0; },
      &TTextWord::text);
  // A plain word that is absent counts 0, not nullopt, so it makes TEXTSEARCH fail while adding
  // nothing to TEXTOCCURS.
  if (found == valueWords.end() || CompareWords(localeId, found->text, searchWord) != 0) return 0;
  return found->occurrences;
}

}  // namespace

TTextIndexSettings DefaultTextIndexSettings() {
  TTextIndexSettings settings;
  settings.stopWords = {"A",  "AN",   "AND", "BE",   "FOR", "HOW", "IN",   "IS",   "IT",    "OF",  "ON",
                        "OR", "THAT", "THE", "THIS", "TO",  "WAS", "WHAT", "WHEN", "WHICH", "WHY", "WILL"};
  // Bytes 1 to 32: the control bytes and the blank.
  for (unsigned byte = 1; byte <= 32; ++byte) settings.spaceChars.set(byte);
  // Bytes outside both sets, such as "!", "'" and byte 0, are dropped without ending a word, so
  // "don't" becomes "dont".
  for (const unsigned char byte : std::string_view("*+,-./:;<=>\\`")) settings.spaceChars.set(byte);
  for (unsigned byte = 'A'; byte <= 'Z'; ++byte) settings.includeChars.set(byte);
  for (unsigned byte = 'a'; byte <= 'z'; ++byte) settings.includeChars.set(byte);
  for (unsigned byte = '0'; byte <= '9'; ++byte) settings.includeChars.set(byte);
  settings.includeChars.set('_');
  // Bytes 128 to 254 include the lead bytes of double-byte characters, so such a character is kept
  // whole. Byte 255 stays in neither set and is dropped.
  for (unsigned byte = 128; byte <= 254; ++byte) settings.includeChars.set(byte);
  return settings;
}

std::vector<TTextWord> SplitTextWords(std::string_view text, TWordSource source, const TTextIndexSettings& settings,
                                      std::uint32_t localeId, const TTokenFilter& tokenFilter) {
  std::vector<TTextWord> words;
  std::string word;
  // Once set, it stays set until endWord, so the rest of an over-long word is skipped instead of
  // starting a new word.
  bool wordFull = false;
  const auto endWord = [&] {
    if (!word.empty() && KeepsWord(tokenFilter, word)) words.push_back({std::move(word), 1});
    // The string may have been moved from, so it is cleared to reuse it as an empty word.
    word.clear();
    wordFull = false;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The character is cut at its full width, so its trail byte is never tested against the sets
    // and never ends a word.
    const std::string_view character = text.substr(pos, Cp932CharWidth(text, pos));
    pos += character.size();
    // In a search text "*" belongs to the word, even where it is a space character.
    const bool kept = (source == TWordSource::wsSearch && lead == '*') || settings.includeChars[lead];
    if (!kept) {
      if (settings.spaceChars[lead]) endWord();
      continue;
    }
    // Once a character does not fit, the word is complete, so it keeps its beginning.
    wordFull = wordFull || word.size() + character.size() > kMaxTextWordBytes;
    if (!wordFull) word.append(character);
  }
  // Flushes the word still open when the text ends.
  endWord();

  // A stable sort keeps equal words in text order, so the merge below keeps the first spelling:
  // "red, RED and Red" gives red:3.
  std::ranges::stable_sort(
      words, [localeId](const TTextWord& a, const TTextWord& b) { return CompareWords(localeId, a.text, b.text) < 0; });
  std::vector<TTextWord> distinct;
  for (TTextWord& next : words) {
    if (!distinct.empty() && CompareWords(localeId, distinct.back().text, next.text) == 0) {
      if (distinct.back().occurrences < kMaxOccurrences) ++distinct.back().occurrences;
    } else {
      distinct.push_back(std::move(next));
    }
  }
  return distinct;
}

bool TextSearchMatches(std::span<const TTextWord> searchWords, std::span<const TTextWord> valueWords,
                       const TTextIndexSettings& settings, std::uint32_t localeId) {
  return std::ranges::all_of(searchWords, [&](const TTextWord& searchWord) {
    const std::optional<std::int64_t> count = MatchCount(searchWord.text, valueWords, settings, localeId);
    // A stop word (nullopt) counts as matched.
    return !count || *count > 0;
  });
}

std::int64_t TextOccurrences(std::span<const TTextWord> searchWords, std::span<const TTextWord> valueWords,
                             const TTextIndexSettings& settings, std::uint32_t localeId) {
  std::int64_t total = 0;
  for (const TTextWord& searchWord : searchWords) {
    // Stop words add nothing to the total.
    total += MatchCount(searchWord.text, valueWords, settings, localeId).value_or(0);
  }
  return total;
}

}  // namespace kura
