#pragma once

#include <cstdint>
#include <span>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/keys/field_value.h"

// Field values of a cursor's records as the text format has them (field_text.h): a BLOB,
// Memo or Graphic field's value is its content, moved through the cursor's BLOB API.
namespace kura::tool {

// The value of `field` in `record`; a BLOB field gives its content (TBytes) or null.
TFieldValue ReadFieldValue(TDataCursor& cursor, const TFieldDescriptor& field, std::span<const std::uint8_t> record);

// Stores `value` in `record`; the content of a BLOB field goes into an image opened in
// `record`, which must stay in place until the record is written.
void WriteFieldValue(TDataCursor& cursor, const TFieldDescriptor& field, std::span<std::uint8_t> record,
                     const TFieldValue& value);

}  // namespace kura::tool
