/*
 * Normalises the text of string fields before storage and provides the wide-text case mappings.
 * The narrow and wide paths share one order of steps: stop at the first zero unit, cut to the
 * field's capacity, drop trailing blanks, then apply the field's character case. The narrow path
 * hands case mapping to the platform locale functions. The wide path goes through MapWideCase,
 * which both WideUpperCase and WideLowerCase forward to.
 */
#include "engine/storage/keys/string_values.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "engine/common/cp932_cut.h"
#include "engine/storage/formats/field_types.h"
#include "platform/text/case_mapping.h"
#include "platform/text/locales.h"

namespace kura {
namespace {

template <typename Char>
std::basic_string_view<Char> UpToFirstZero(std::basic_string_view<Char> text) {
  // find gives npos when there is no zero unit, and substr(0, npos) keeps the whole text, so an
  // unterminated text passes through unchanged.
  return text.substr(0, text.find(Char{0}));
}

template <typename Char>
std::basic_string_view<Char> WithoutTrailingBlanks(std::basic_string_view<Char> text) {
  // An empty or all-blank text has no non-blank unit, so the result is empty; for "ab  " last is 1
  // and "ab" is kept.
  const std::size_t last = text.find_last_not_of(Char{' '});
  return last == std::basic_string_view<Char>::npos ? text.substr(0, 0) : text.substr(0, last + 1);
}

std::u16string_view CutWide(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  // Cutting between a lead surrogate and its trail would leave half a pair. For example, with
  // maxUnits 3 where units 2 and 3 form a pair, only 2 units are kept. The maxUnits > 0 test keeps
  // maxUnits - 1 from wrapping.
  const bool splitsPair = maxUnits > 0 && U16_IS_LEAD(text[maxUnits - 1]) && U16_IS_TRAIL(text[maxUnits]);
  return text.substr(0, splitsPair ? maxUnits - 1 : maxUnits);
}

enum class TLetterCase { kUpper, kLower };

std::u16string MapWideCase(std::uint32_t localeId, std::u16string_view text, std::size_t maxUnits,
                           TLetterCase target) {
  const platform::TLocaleEntry* locale = platform::FindLocale(localeId);
  if (locale == nullptr) {
    throw platform::ELocaleError("locale " + std::to_string(localeId) + " is not installed");
  }
  std::u16string mapped;
  // The ANSI standard locale shifts only the ASCII letters, by the fixed distance between the two
  // letter ranges; every other unit is left as it is.
  if (localeId == platform::kAnsiStandardLocale) {
    mapped.assign(text);
    for (char16_t& unit : mapped) {
      const bool lower = unit >= u'a' && unit <= u'z';
      const bool upper = unit >= u'A' && unit <= u'Z';
      if (target == TLetterCase::kUpper && lower) unit = static_cast<char16_t>(unit - u'a' + u'A');
      if (target == TLetterCase::kLower && upper) unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
  } else {
    const auto map = target == TLetterCase::kUpper ? u_strToUpper : u_strToLower;
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    // The first call, with a null buffer, only measures the mapped length. Status is then reset so
    // that the second call, which writes into a buffer of that size, reports its own outcome. If
    // that call fails, the unmapped text is used instead.
    const int32_t needed = map(nullptr, 0, text.data(), length, locale->icuLocale.c_str(), &status);
    mapped.resize(static_cast<std::size_t>(needed));
    status = U_ZERO_ERROR;
    map(mapped.data(), needed, text.data(), length, locale->icuLocale.c_str(), &status);
    if (U_FAILURE(status)) mapped.assign(text);
  }
  // Case mapping can lengthen a text, because one unit may map to several. The result is therefore
  // cut again to maxUnits, still never inside a surrogate pair.
  mapped.resize(CutWide(mapped, maxUnits).size());
  return mapped;
}

}  // namespace

std::string NormaliseStringValue(std::string_view text, const TFieldDescriptor& field, std::uint32_t localeId) {
  const std::size_t size = StringTextBytes(field);
  std::string_view value = CutCp932(UpToFirstZero(text), size);
  // The cp932 cut runs before blank stripping, so blanks exposed by the cut are stripped too;
  // FixedChar fields keep their blanks.
  if (field.subtype != kSubtypeFixedChar) value = WithoutTrailingBlanks(value);
  switch (field.charCase) {
    case kCharCaseUpper:
      return platform::LocaleUpperCase(localeId, value, size);
    case kCharCaseLower:
      return platform::LocaleLowerCase(localeId, value, size);
    default:
      return std::string(value);
  }
}

std::u16string NormaliseWideStringValue(std::u16string_view text, const TFieldDescriptor& field,
                                        std::uint32_t localeId) {
  const std::size_t units = WideStringUnits(field);
  // Unlike the narrow path, wide values lose their trailing blanks whatever the field's subtype.
  const std::u16string_view value = WithoutTrailingBlanks(CutWide(UpToFirstZero(text), units));
  switch (field.charCase) {
    case kCharCaseUpper:
      return WideUpperCase(localeId, value, units);
    case kCharCaseLower:
      return WideLowerCase(localeId, value, units);
    default:
      return std::u16string(value);
  }
}

std::u16string WideUpperCase(std::uint32_t localeId, std::u16string_view text, std::size_t maxUnits) {
  return MapWideCase(localeId, text, maxUnits, TLetterCase::kUpper);
}

std::u16string WideLowerCase(std::uint32_t localeId, std::u16string_view text, std::size_t maxUnits) {
  return MapWideCase(localeId, text, maxUnits, TLetterCase::kLower);
}

}  // namespace kura
