#pragma once

#include <string_view>

#include "engine/storage/formats/field_descriptor.h"

// Rules that field definitions obey both when a table is created and when its header is
// checked at open.
namespace kura {

// At most 60 characters, beginning with A-Z, a-z, "_" or a byte 128-254 (so never blank).
bool FieldNameWellFormed(std::string_view name);
// "RecordID" and "RecordHash", in any letter case.
bool IsReservedFieldName(std::string_view name);

// A known type and subtype whose declared size lies in the type's range (0 for types
// without a declared size), with a scale only for BCD.
bool FieldSizesValid(const TFieldDescriptor& field);

}  // namespace kura
