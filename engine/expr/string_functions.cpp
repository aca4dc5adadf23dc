/*
 * Implements the expression string functions by turning character counts into byte offsets with
 * Cp932CharOffset and Cp932CharCount. Searches go through platform::FindCp932, which does not
 * match from a trail byte. View results point into the input, while ReplaceAll and RepeatText
 * build new strings.
 */
#include "engine/expr/string_functions.h"

#include <algorithm>

#include "engine/common/cp932_cut.h"
#include "engine/expr/cp932_chars.h"
#include "platform/text/charset.h"

namespace kura {
namespace {

// A non-negative count of characters, large counts kept in range for size_t.
std::size_t CharCount(std::int64_t count) { return count < 0 ? 0 : static_cast<std::size_t>(count); }

}  // namespace

// std::max stops a start as low as kMinInt from wrapping when the 1 is taken off. For example,
// start 3 in abcdef skips two characters.
std::string_view Substring(std::string_view s, std::int64_t start, std::optional<std::int64_t> count) {
  const std::string_view rest = s.substr(Cp932CharOffset(s, CharCount(std::max<std::int64_t>(start, 1) - 1)));
  return count ? LeftChars(rest, *count) : rest;
}

// Each search resumes at copied, just past the last match, so matches never overlap and inserted
// text is never searched. For example, aaa with aa gives b plus the tail a.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t copied = 0;
  for (std::size_t found = platform::FindCp932(s, from); found != std::string_view::npos;
       found = platform::FindCp932(s, from, copied)) {
    result.append(s.substr(copied, found - copied)).append(to);
    copied = found + from.size();
  }
  return result.append(s.substr(copied));
}

// Counts the characters before the match's byte offset and adds 1. Two double-byte characters
// before the needle put it at byte 4, which gives position 3.
std::int64_t PositionOf(std::string_view needle, std::string_view s) {
  const std::size_t found = platform::FindCp932(s, needle);
  if (found == std::string_view::npos) return 0;
  return static_cast<std::int64_t>(Cp932CharCount(s.substr(0, found))) + 1;
}

std::int64_t CountOccurrences(std::string_view needle, std::string_view s) {
  std::int64_t count = 0;
  for (std::size_t found = platform::FindCp932(s, needle); found != std::string_view::npos;
       found = platform::FindCp932(s, needle, found + needle.size())) {
    ++count;
  }
  return count;
}

std::string_view TrimChar(std::string_view s, std::string_view trimSet, TTrimSide side) {
  if (trimSet.empty()) return s;
  const std::string_view trimmed = trimSet.substr(0, Cp932CharWidth(trimSet, 0));
  std::size_t begin = 0;
  if (side != TTrimSide::tsTrailing) {
    while (begin < s.size() && s.substr(begin, Cp932CharWidth(s, begin)) == trimmed) begin += trimmed.size();
  }
  std::size_t end = s.size();
  if (side != TTrimSide::tsLeading) {
    // Walked from the front: only there are the character boundaries known.
    end = begin;
    // end lands just after the last character that differs from the trimmed one, or stays at begin
    // when none does, so an all-trimmed text gives an empty view.
    for (std::size_t pos = begin; pos < s.size();) {
      const std::size_t width = Cp932CharWidth(s, pos);
      pos += width;
      if (s.substr(pos - width, width) != trimmed) end = pos;
    }
  }
  return s.substr(begin, end - begin);
}

std::string_view LeftChars(std::string_view s, std::int64_t count) {
  return s.substr(0, Cp932CharOffset(s, CharCount(count)));
}

// std::min keeps a count above the total from wrapping the skip, so the whole text comes back.
std::string_view RightChars(std::string_view s, std::int64_t count) {
  const std::size_t total = Cp932CharCount(s);
  return s.substr(Cp932CharOffset(s, total - std::min(total, CharCount(count))));
}

// The loop stops once maxBytes is reached, so it makes at most one copy past the limit. CutCp932
// then cuts to maxBytes on a character boundary.
std::string RepeatText(std::string_view s, std::int64_t count, std::size_t maxBytes) {
  std::string result;
  if (s.empty()) return result;  // else a huge count would append nothing for ever
  for (std::int64_t i = 0; i < count && result.size() < maxBytes; ++i) result.append(s);
  result.resize(CutCp932(result, maxBytes).size());
  return result;
}

}  // namespace kura
