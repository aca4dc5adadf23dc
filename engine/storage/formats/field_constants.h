#pragma once

#include <string_view>

#include "engine/storage/formats/field_descriptor.h"

// The minimum, maximum and default texts of a field are texts of constants of the
// field's type, read the way new records and constraint checks read them.
namespace kura {

// Strings, Bytes, VarBytes and BLOBs take any text; Boolean "TRUE" or "FALSE" in any
// letter case; the integer types a decimal integer with an optional sign, within the
// type's range; Float, Currency and BCD a decimal number with "." as the separator (BCD
// within its 64-bit fixed-point range); Date, Time and Timestamp their fixed text forms.
bool IsConstantOfFieldType(const TFieldDescriptor& field, std::string_view text);

// A default may also name the current moment: "CURRENT_DATE" for Date and Timestamp,
// "CURRENT_TIME" for Time and Timestamp, "CURRENT_TIMESTAMP" for Timestamp.
// ("CURRENT_GUID" for strings is a text like any other.)
bool IsDefaultOfFieldType(const TFieldDescriptor& field, std::string_view text);

// Empty texts mean "none"; every other text must be a valid minimum, maximum or default.
bool FieldConstantsValid(const TFieldDescriptor& field);

}  // namespace kura
