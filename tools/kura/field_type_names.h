#pragma once

#include <cstdint>
#include <string_view>

#include "engine/storage/formats/field_types.h"

namespace kura::tool {

// The tool's name of a field type: the type's display name, or "WideString" for the wide
// string, which has none; empty for codes that are no field type.
std::string_view FieldTypeName(std::uint8_t type, std::uint8_t subtype);

// The field type of such a name (ASCII case ignored); null when there is none.
const TFieldTypeInfo* FieldTypeNamed(std::string_view name);

}  // namespace kura::tool
