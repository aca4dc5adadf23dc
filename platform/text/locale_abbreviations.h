#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kura::platform {

// What the abbreviation of one locale is made from.
struct TAbbreviationSource {
  std::uint32_t localeId = 0;
  // ISO 639-2 language code ("deu"); empty when the language has none.
  std::string language;
  // ISO 3166 alpha-3 country code ("DEU"), or the region code when the region has no
  // alpha-3 code ("029", "419").
  std::string country;
};

// Three-letter upper-case abbreviations, one per source in the same order; an empty
// text where a locale gets none. Sources are served in ascending identifier order and
// each takes the first candidate that neither an earlier locale nor `reserved` holds:
//   1. the language code, when the language is found in one country only or the
//      country code equals it ("JPN", "DEU");
//   2. the language code's first two letters and a letter of the country code, in the
//      code's order ("ENU", "ENG", "DEA");
//   3. those two letters and A to Z.
// A language without a three-letter code gives no abbreviation.
std::vector<std::string> AssignAbbreviations(const std::vector<TAbbreviationSource>& sources,
                                             const std::set<std::string>& reserved);

}  // namespace kura::platform
