#pragma once

#include <span>
#include <string_view>

#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/index/index_descriptor.h"

// The index options of the command line. Field names are looked up (in any letter case,
// RecordID and RecordHash included) among `fields`; the key size and descending flag of
// the result are derived again from the laid-out fields when the index is defined. Texts
// are UTF-8 on the command line and cp932 in the result. A value that does not follow the
// syntax, or names a field the table lacks, raises EUsageError.
namespace kura::tool {

// --primary FIELD[/desc][,FIELD[/desc]...][:nocase][:compress=none|dupbyte|trailbyte|full]
TIndexDescriptor ParsePrimaryIndexOption(std::string_view utf8Value, std::span<const TFieldDescriptor> fields);

// --index NAME:FIELD[/desc][,FIELD[/desc]...][:unique][:nocase][:compress=...]
TIndexDescriptor ParseSecondaryIndexOption(std::string_view utf8Value, std::span<const TFieldDescriptor> fields);

// The option words of the compressions: "none", "dupbyte", "trailbyte", "full".
std::string_view IndexCompressionName(TIndexCompression compression);

}  // namespace kura::tool
