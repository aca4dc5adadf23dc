/*
 * Implements the quest list's cp932 text routines on top of FindCp932, which never matches at a
 * trail byte. CutBefore and CutAfter split at the first delimiter. CountOccurrences counts by
 * repeated deletion, and PosNoCase searches upper-cased copies and gives 1-based positions.
 * RemoveDelimited combines those two to drop spans and turns its own errors into an empty result.
 * ReplaceAll, ToHalfWidth and FilterDigitKey stand on their own.
 */
#include "app/text_routines.h"

#include "platform/text/charset.h"
#include "platform/text/halfwidth.h"

namespace questlist {
namespace {

using kura::platform::FindCp932;
using kura::platform::IsCp932LeadByte;

// FindCp932 reports absence as npos, the same as std::string_view searches.
constexpr std::size_t kNotFound = std::string_view::npos;

// ASCII letters in upper case. Trail bytes of double-byte characters include the ASCII
// letter range and are left alone.
std::string UpperCaseCp932(std::string_view text) {
  std::string upper(text);
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const auto byte = static_cast<unsigned char>(upper[i]);
    // Skipping the trail byte keeps a double-byte character whose trail lies in 'a'..'z' intact:
    // 0x83 0x61 is left as it is.
    if (IsCp932LeadByte(byte)) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      upper[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return upper;
}

}  // namespace

// Erases the delimiter together with the text before it, so repeated calls on one `source` walk
// its fields in order: "a</TD>b</TD>" gives "a" and leaves "b</TD>".
std::string CutBefore(std::string_view delimiter, std::string& source) {
  const std::size_t found = FindCp932(source, delimiter);
  if (found == kNotFound) return {};
  std::string before = source.substr(0, found);
  source.erase(0, found + delimiter.size());
  return before;
}

std::string CutAfter(std::string_view delimiter, std::string_view text) {
  const std::size_t found = FindCp932(text, delimiter);
  if (found == kNotFound) return std::string(text);
  return std::string(text.substr(found + delimiter.size()));
}

int32_t CountOccurrences(std::string_view substring, std::string_view text) {
  if (substring.empty() || text.empty()) throw ETextRoutineError(std::string(kCountTextError));
  std::string rest(text);
  int32_t count = 0;
  for (std::size_t found = FindCp932(rest, substring); found != kNotFound;
       found = FindCp932(rest, substring)) {
    ++count;
    // Each pass shortens `rest` by the substring's length, so the loop ends after at most
    // text.size() / substring.size() passes.
    rest.erase(found, substring.size());
  }
  return count;
}

std::size_t PosNoCase(std::string_view substring, std::string_view text) {
  // Both sides fold only ASCII letters outside double-byte characters; the 0-based find then
  // becomes 1-based, so "tr" in "<TR>" is found at 1 and returned as 2.
  const std::size_t found = FindCp932(UpperCaseCp932(text), UpperCaseCp932(substring));
  return found == kNotFound ? 0 : found + 1;
}

std::string RemoveDelimited(std::string_view text, std::string_view opening, std::string_view closing) {
  std::string result;
  std::string work(text);
  try {
    // A delimiter containing the other, checked both ways with case ignored, throws kTagError,
    // which the catch below turns into the empty result.
    if (PosNoCase(closing, opening) > 0 || PosNoCase(opening, closing) > 0) {
      throw ETextRoutineError(std::string(kTagError));
    }
    // The count of openings bounds the loop. CountOccurrences throws on an empty opening or text,
    // which also ends in the empty result.
    const int32_t spans = CountOccurrences(UpperCaseCp932(opening), UpperCaseCp932(work));
    for (int32_t span = 0; span < spans; ++span) {
      // Searched again on each pass in the shrinking `work`, so `open` counts from its current
      // start.
      const std::size_t open = PosNoCase(opening, work);
      if (open == 0) {
        work.clear();
        break;
      }
      // open - 1 bytes come before the opening: in "a<B>b" open is 2, so "a" is kept and "<B>b"
      // remains.
      result.append(work, 0, open - 1);
      work.erase(0, open - 1);
      const std::size_t close = PosNoCase(closing, work);
      if (close == 0) {
        work.clear();
        break;
      }
      // Drops the span through its closing delimiter: in "<B>b" close is 3, so 3 - 1 + 1 bytes go
      // and "b" remains.
      work.erase(0, close - 1 + closing.size());
    }
  } catch (const ETextRoutineError&) {
    return {};
  }
  // Text after the last span, or all of it when there is no opening, is kept as it is.
  return result + work;
}

std::string StripTags(std::string_view text) { return RemoveDelimited(text, "<", ">"); }

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  // Each search starts after the previous match, so text put in by `to` is never searched: "aa"
  // with "a" to "aa" gives "aaaa".
  for (std::size_t found = FindCp932(text, from); found != kNotFound;
       found = FindCp932(text, from, start)) {
    result.append(text, start, found - start).append(to);
    start = found + from.size();
  }
  return result.append(text, start);
}

std::string ToHalfWidth(std::string_view text) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  return kura::platform::ToHalfWidthCp932(text.substr(0, text.find('\0')));
}

void FilterDigitKey(char& key, std::string_view allowed) {
  // Backspace (code 8) passes along with the digits; any other control key, such as Enter or Tab,
  // is cleared unless `allowed` lists it.
  constexpr char kBackspace = 8;
  const bool passes = key == kBackspace || (key >= '0' && key <= '9') ||
                      allowed.find(key) != std::string_view::npos;
  if (!passes) key = '\0';
}

}  // namespace questlist
