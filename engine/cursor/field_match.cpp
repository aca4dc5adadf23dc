/*
 * Decides whether a stored field value matches a wanted one. Narrow and wide texts may match as a
 * prefix, and may be compared after locale upper-casing or ICU case folding of both sides. A text
 * never matches a value of another kind, and every other kind falls back to variant equality.
 */
#include "engine/cursor/field_match.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <string>

#include "platform/text/case_mapping.h"

namespace kura {
namespace {

template <typename Text>
bool TextMatches(const Text& stored, const Text& wanted, bool partial) {
  return partial ? stored.starts_with(wanted) : stored == wanted;
}

std::u16string FoldCase(const std::u16string& text) {
  // The extra unit leaves room for the terminator ICU writes when there is space.
  std::u16string folded(text.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), text.data(),
                                       static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
  // Folding never grows a text beyond three units per unit; a failure compares as given.
  if (U_FAILURE(status)) return text;
  // Trims the buffer to the folded length ICU reports.
  folded.resize(static_cast<std::size_t>(length));
  return folded;
}

}  // namespace

bool FieldValueMatches(const TFieldValue& stored, const TFieldValue& wanted, std::uint32_t localeId,
                       bool caseInsensitive, bool partial) {
  // A narrow text matches only a stored narrow text; a stored value of any other kind gives false.
  if (const auto* want = std::get_if<std::string>(&wanted)) {
    const auto* have = std::get_if<std::string>(&stored);
    if (have == nullptr) return false;
    if (!caseInsensitive) return TextMatches(*have, *want, partial);
    return TextMatches(platform::LocaleUpperCase(localeId, *have), platform::LocaleUpperCase(localeId, *want), partial);
  }
  if (const auto* want = std::get_if<std::u16string>(&wanted)) {
    const auto* have = std::get_if<std::u16string>(&stored);
    if (have == nullptr) return false;
    if (!caseInsensitive) return TextMatches(*have, *want, partial);
    return TextMatches(FoldCase(*have), FoldCase(*want), partial);
  }
  return stored == wanted;
}

}  // namespace kura
