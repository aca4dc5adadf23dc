#pragma once

#include <cstdint>
#include <span>

#include "engine/cursor/data_cursor.h"
#include "platform/dataset/variant.h"

// Field values of a record image through its cursor, as the datasets read and write them:
// BLOB fields by their whole value through the cursor's BLOB images, the others by the
// type mapping.
namespace kura {

// The value of field `number` in `image` (null when the field is).
platform::TVariant ReadRecordField(TDataCursor& cursor, std::uint16_t number, std::span<const std::uint8_t> image);

// Stores a value of the field's kind (or null) into `image`.
void WriteRecordField(TDataCursor& cursor, std::uint16_t number, std::span<std::uint8_t> image,
                      const platform::TVariant& value);

}  // namespace kura
