#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/storage/formats/field_descriptor.h"

namespace kura::tool::text_test {

// One field of every type, laid out as a table stores them: Name String(10), Code
// FixedChar(5), Wide wide string(4), Guid, Day, Data BLOB, Notes Memo, Picture Graphic,
// Flag, Small, Count, Serial AutoInc, Ratio Float, Price Currency, Amount BCD(4 places),
// Cents BCD(2 places), Raw Bytes(3), Clock, Stamp, Unsigned Word, Varying VarBytes(7), Big,
// and 価格 Integer (a cp932 name).
std::span<const TFieldDescriptor> EveryTypeFields();

// The field of that name among EveryTypeFields() or the built-in RecordID.
const TFieldDescriptor& FieldNamed(std::string_view name);

}  // namespace kura::tool::text_test
