#include "engine/expr/like_match.h"

#include "engine/expr/cp932_chars.h"
#include "platform/text/collation.h"
#include "platform/text/locales.h"

namespace kura {

bool LikeMatches(std::string_view value, std::string_view pattern, std::optional<char> escape, std::uint32_t localeId) {
  const platform::TLocaleCollator* collator =
      localeId == platform::kAnsiStandardLocale ? nullptr : &platform::LocaleCollator(localeId);
  const auto equal = [collator](std::string_view a, std::string_view b) {
    return collator == nullptr ? a == b : collator->Compare(a, b) == 0;
  };

  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t p = 0;
  std::size_t v = 0;
  // Where matching resumes after the most recent "%": the pattern after it, and the value
  // position it has been tried at. Only that "%" needs retrying: the earlier ones have
  // matched their shortest run, and any longer run can be taken by the later "%".
  std::size_t percentEnd = kNone;
  std::size_t percentValue = 0;
  while (true) {
    const std::string_view restOfPattern = pattern.substr(p);
    if (restOfPattern == "%") return true;
    if (restOfPattern.empty() && v == value.size()) return true;
    if (!restOfPattern.empty()) {
      bool literal = false;
      if (escape && pattern[p] == *escape && p + 1 < pattern.size()) {
        ++p;
        literal = true;
      }
      const std::string_view patternChar = pattern.substr(p, Cp932CharWidth(pattern, p));
      if (!literal && patternChar == "%") {
        percentEnd = p + 1;
        percentValue = v;
        p = percentEnd;
        continue;
      }
      if (v < value.size()) {
        const std::string_view valueChar = value.substr(v, Cp932CharWidth(value, v));
        if ((!literal && patternChar == "_") || equal(patternChar, valueChar)) {
          p += patternChar.size();
          v += valueChar.size();
          continue;
        }
      }
    }
    // A mismatch: let the last "%" take one more character, as long as the value has one.
    if (percentEnd == kNone || percentValue == value.size()) return false;
    percentValue += Cp932CharWidth(value, percentValue);
    v = percentValue;
    p = percentEnd;
  }
}

}  // namespace kura
