#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/formats/field_descriptor.h"

// Lines of the tab-separated format of `kura load` and `kura dump`: a header line naming
// fields, then one line per record of value texts (FieldValueToText / TextToFieldValue).
namespace kura::tool {

// The texts of a line, split at every tab; a CR ending the line (CRLF files) is dropped.
// Escaped texts hold no raw tab, so this never splits inside a value.
std::vector<std::string_view> SplitFields(std::string_view line);
// The texts joined with tabs, without a line end.
std::string JoinFields(std::span<const std::string> texts);

// The header line of `fields`: their names, in UTF-8, escaped, in the order given.
std::string FormatHeaderLine(std::span<const TFieldDescriptor> fields);

// The fields a header line names, in the line's order, found among `fields` without
// regard to case; a UTF-8 byte order mark in front is skipped. EFieldTextError naming the
// text for a name no field has and for a field named twice.
std::vector<const TFieldDescriptor*> ParseHeaderLine(std::span<const TFieldDescriptor> fields, std::string_view line);

}  // namespace kura::tool
