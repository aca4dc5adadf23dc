#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/expr/exp_token.h"
#include "engine/storage/keys/field_values.h"

// Expression columns over the fields of a table's record images: how a column reference
// finds its field, and how a record's value reaches the column node.
namespace kura {

// The text of a Memo field of a record (its BLOB read through the table).
using TMemoReader = std::function<std::string(std::uint16_t fieldNumber, std::span<const std::uint8_t> record)>;

// Resolves a column of a filter or query over these fields: the field whose name equals the
// column's (case ignored; RecordID and RecordHash too) gives its number, type, subtype,
// size and scale. False when there is no such field.
bool ResolveRecordColumn(const TRecordFields& fields, TExpToken& column);

// Puts the value of the column's field in `record` into the column node: NULL for a null
// field, the stored bytes (which are the node's encoding), and for a Memo field its text.
void LoadRecordColumn(const TRecordFields& fields, std::span<const std::uint8_t> record, TExpToken& column,
                      const TMemoReader& readMemo);

}  // namespace kura
