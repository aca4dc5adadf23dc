/*
 * Turns ICU date and time patterns into the engine's classic letters and finds a pattern's
 * separator. Both steps go through Parse. Parse first normalises spacing with PlainSpacing, then
 * splits the pattern into field runs of one ASCII letter and literal runs, removing ICU's quoting
 * so that literals hold the plain characters. ClassicDatePattern maps each field with ClassicField
 * and requotes each literal where the classic syntax needs it. PatternSeparator looks only at
 * literals that lie between two fields.
 */
#include "platform/text/date_pattern.h"

#include <algorithm>
#include <vector>

#include "platform/text/locale_text.h"

namespace kura::platform {
namespace {

// One field (a run of one pattern letter) or one run of literal text.
struct TPatternPart {
  // Only ASCII letters become fields, so a field's letter is never 0.
  char16_t letter = 0;  // 0 for literal text
  std::size_t width = 0;
  std::u16string literal;
};

bool IsPatternLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::vector<TPatternPart> Parse(std::u16string_view icuPattern) {
  const std::u16string pattern = PlainSpacing(icuPattern);
  std::vector<TPatternPart> parts;
  // Adjacent literal characters join one part, whether they were quoted or not. For example, "d
  // 'de' M" gives the literal " de ".
  const auto appendLiteral = [&parts](char16_t c) {
    if (parts.empty() || parts.back().letter != 0) parts.emplace_back();
    parts.back().literal.push_back(c);
  };
  for (std::size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    if (c == u'\'') {
      // Outside quotes, a doubled quote is one apostrophe and opens no quoted text.
      if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {  // '' is an apostrophe
        appendLiteral(u'\'');
        i += 2;
        continue;
      }
      // Quoted text up to the closing quote; '' inside stands for an apostrophe.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != u'\'') {
          appendLiteral(pattern[i]);
        } else if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
          appendLiteral(u'\'');
          ++i;
        } else {
          break;
        }
      }
      // Steps over the closing quote. With an unterminated quote, i runs past the end, and all
      // text after the quote becomes literal.
      ++i;
    } else if (IsPatternLetter(c)) {
      std::size_t width = 1;
      while (i + width < pattern.size() && pattern[i + width] == c) ++width;
      parts.push_back({c, width, {}});
      i += width;
    } else {
      appendLiteral(c);
      ++i;
    }
  }
  return parts;
}

std::u16string ClassicField(char16_t letter, std::size_t width) {
  const auto byWidth = [width](std::initializer_list<const char16_t*> forms) {
    // width is at least 1, and widths beyond the list use its last form. For example, M with width
    // 5 gives index 3, which is "mmmm".
    const std::size_t index = std::min(width, forms.size()) - 1;
    return std::u16string(*(forms.begin() + index));
  };
  switch (letter) {
    case u'y': case u'Y': case u'u': return u"yyyy";
    case u'M': case u'L': return byWidth({u"m", u"mm", u"mmm", u"mmmm"});
    case u'd': return byWidth({u"d", u"dd"});
    case u'E': case u'c': case u'e': return byWidth({u"ddd", u"ddd", u"ddd", u"dddd"});
    case u'G': return u"gg";
    case u'H': case u'k': case u'h': case u'K': return byWidth({u"h", u"hh"});
    case u'm': return byWidth({u"n", u"nn"});
    case u's': return byWidth({u"s", u"ss"});
    // S at width 1 or 2 gives "z"; width 3 or more gives "zzz".
    case u'S': return byWidth({u"z", u"z", u"zzz"});
    case u'a': case u'b': case u'B': return u"ampm";
    // An unlisted letter maps to nothing, while the literals around it stay. "HH:mm:ss zzzz"
    // becomes "hh:nn:ss " before the trim.
    default: return {};
  }
}

std::u16string QuotedLiteral(const std::u16string& literal) {
  const bool needsQuotes = std::any_of(literal.begin(), literal.end(), [](char16_t c) {
    // A bare letter would read as a field. Digits, spaces and ASCII punctuation other than the
    // quote characters stay unquoted.
    return IsPatternLetter(c) || c > 0x7F || c == u'\'' || c == u'"';
  });
  if (!needsQuotes) return literal;
  // Double quotes are used when the literal holds an apostrophe, so " o'clock " becomes "\"
  // o'clock \"".
  const char16_t quote = literal.find(u'\'') == std::u16string::npos ? u'\'' : u'"';
  return quote + literal + quote;
}

}  // namespace

std::u16string ClassicDatePattern(std::u16string_view icuPattern) {
  std::u16string result;
  for (const TPatternPart& part : Parse(icuPattern)) {
    result += part.letter != 0 ? ClassicField(part.letter, part.width) : QuotedLiteral(part.literal);
  }
  // Dropped fields can leave spaces at either end. A result made only of spaces becomes empty.
  const std::size_t first = result.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return result.substr(first, result.find_last_not_of(u' ') - first + 1);
}

std::u16string PatternSeparator(std::u16string_view icuPattern) {
  const std::vector<TPatternPart> parts = Parse(icuPattern);
  // The first and last parts can never lie between two fields. For "yy. M. d.", the literal ". "
  // at index 1 qualifies and gives ".".
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    if (parts[i].letter == 0 && parts[i - 1].letter != 0 && parts[i + 1].letter != 0) {
      for (char16_t c : parts[i].literal) {
        // A literal made only of spaces yields nothing, and the search moves on to the next
        // literal that qualifies.
        if (c != u' ') return std::u16string(1, c);
      }
    }
  }
  return {};
}

}  // namespace kura::platform
