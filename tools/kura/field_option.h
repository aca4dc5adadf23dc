#pragma once

#include <cstdint>
#include <string_view>

#include "engine/storage/formats/field_descriptor.h"

namespace kura::tool {

// A field of a new table as `kura create --field` takes it, NAME:TYPE[:SIZE[:SCALE]][:required]
// in UTF-8: TYPE a type name (FieldTypeNamed), SIZE the declared size of strings and byte
// fields, SCALE the decimal places of BCD (either may be left empty). The engine checks the
// values when it creates the table; EUsageError for an unknown type or a malformed text.
TFieldDescriptor ParseFieldOption(std::string_view utf8Option, std::uint16_t number);

}  // namespace kura::tool
