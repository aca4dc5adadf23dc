/*
 * Assigns three-letter abbreviations. It first counts the countries of each language, then visits
 * the sources in ascending locale identifier order. A stable sort keeps sources with equal
 * identifiers in input order. Each source takes the first of its candidates that is not yet in the
 * taken set, which starts as `reserved` and grows with each assignment. Results are stored at each
 * source's input position.
 */
#include "platform/text/locale_abbreviations.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>

namespace kura::platform {
namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsLanguageCode(const std::string& code) {
  // Exactly three letters, so an empty or numeric code gives no abbreviation.
  return code.size() == 3 &&
         std::all_of(code.begin(), code.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// The candidates of one locale in the order of preference.
std::vector<std::string> Candidates(const TAbbreviationSource& source, bool singleCountry) {
  const std::string language = UpperAscii(source.language);
  const std::string country = UpperAscii(source.country);
  std::vector<std::string> candidates;
  // For example, with "eng" found in USA and GBR and no reserved codes, this step is skipped, so
  // USA gets "ENU" and GBR gets "ENG".
  if (singleCountry || country == language) candidates.push_back(language);
  const std::string prefix = language.substr(0, 2);
  for (char letter : country) {
    // Digits of a region code such as "419" are skipped, so such a source falls through to the A
    // to Z candidates.
    if (std::isalpha(static_cast<unsigned char>(letter))) candidates.push_back(prefix + letter);
  }
  // Candidates repeated from earlier steps simply fail to insert. If all are taken, the source's
  // result stays empty.
  for (char letter = 'A'; letter <= 'Z'; ++letter) candidates.push_back(prefix + letter);
  return candidates;
}

}  // namespace

std::vector<std::string> AssignAbbreviations(const std::vector<TAbbreviationSource>& sources,
                                             const std::set<std::string>& reserved) {
  std::map<std::string, std::set<std::string>> countriesOfLanguage;
  for (const TAbbreviationSource& source : sources) {
    countriesOfLanguage[UpperAscii(source.language)].insert(UpperAscii(source.country));
  }

  std::vector<std::size_t> order(sources.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sources[a].localeId < sources[b].localeId;
  });

  std::set<std::string> taken = reserved;
  std::vector<std::string> result(sources.size());
  for (std::size_t index : order) {
    const TAbbreviationSource& source = sources[index];
    if (!IsLanguageCode(source.language)) continue;
    // Every source language was inserted above, so this lookup never adds a key.
    const bool singleCountry = countriesOfLanguage[UpperAscii(source.language)].size() == 1;
    for (std::string& candidate : Candidates(source, singleCountry)) {
      // insert both tests for the candidate and claims it, so no later source can take it.
      if (taken.insert(candidate).second) {
        result[index] = std::move(candidate);
        break;
      }
    }
  }
  return result;
}

}  // namespace kura::platform
