#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/formats/field_descriptor.h"

// How text values of string fields are normalised before they are stored, and the
// letter-case mappings that normalisation and case-insensitive keys share. Texts end at
// their first zero unit, as stored strings do.
namespace kura {

// A String, FixedChar or GUID value as the field stores it: cut to the declared size on
// a character boundary (a double-byte character that does not fit whole is left out),
// trailing blanks removed unless the field is FixedChar, then mapped to the field's
// character case under the locale. An empty result stores null.
std::string NormaliseStringValue(std::string_view text, const TFieldDescriptor& field, std::uint32_t localeId);

// The same for wide strings: cut to the declared number of code units (never between the
// halves of a surrogate pair), trailing blanks removed, character case applied.
std::u16string NormaliseWideStringValue(std::u16string_view text, const TFieldDescriptor& field,
                                        std::uint32_t localeId);

// The locale's linguistic upper case of a UTF-16 text, at most `maxUnits` long; locale 0
// maps the ASCII letters only. Throws platform::ELocaleError for a locale that is not
// installed.
std::u16string WideUpperCase(std::uint32_t localeId, std::u16string_view text, std::size_t maxUnits);
std::u16string WideLowerCase(std::uint32_t localeId, std::u16string_view text, std::size_t maxUnits);

// The number of UTF-16 code units a wide string field holds.
constexpr std::size_t WideStringUnits(const TFieldDescriptor& field) { return field.declaredSize; }
// The number of text bytes a cp932 string field holds before its terminating zero.
constexpr std::size_t StringTextBytes(const TFieldDescriptor& field) {
  return field.physicalSize == 0 ? 0 : field.physicalSize - 1u;
}

}  // namespace kura
