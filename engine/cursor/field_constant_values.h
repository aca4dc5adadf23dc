#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/keys/field_value.h"

// The values that the minimum, maximum and default texts of a field name, and the order in
// which constraint checks compare a field's value with them.
namespace kura {

// The value `text` names in the field's type, in the kind SetField takes and GetField gives
// (docs/field-values-and-keys.md): strings as they are (wide strings converted from cp932),
// Booleans "TRUE"/"FALSE" in any letter case, integers with an optional sign, Float and
// Currency as numbers, BCD rounded to the field's scale, dates "year-month-day", times and
// timestamps in their fixed forms, Bytes and VarBytes as the text's bytes. Nothing for a
// text the type does not read and for BLOB fields, which have no such values.
std::optional<TFieldValue> ConstantValue(const TFieldDescriptor& field, std::string_view text);

// -1, 0 or 1 for two non-null values of one field: numbers, dates and times numerically,
// Booleans false before true, texts by the locale's collation (byte order under locale 0),
// byte strings byte by byte. Values of different kinds are a caller error
// (std::invalid_argument).
int CompareFieldValues(const TFieldValue& a, const TFieldValue& b, std::uint32_t localeId);

}  // namespace kura
