/*
 * Moves field values between a cursor's record buffer and the value form the text format uses, in
 * which a BLOB-type field's value is its content and not what the record buffer itself stores.
 */
#include "tools/kura/cursor_field_values.h"

#include <variant>
#include <vector>

#include "engine/storage/formats/field_types.h"

namespace kura::tool {

TFieldValue ReadFieldValue(TDataCursor& cursor, const TFieldDescriptor& field, std::span<const std::uint8_t> record) {
  TFieldValue value = cursor.Fields().GetField(field.number, record);
  // Non-BLOB values come straight from the record buffer; a null BLOB field gives null without
  // going through the BLOB API.
  if (!IsBlobType(field.type)) return value;
  if (IsNullValue(value)) return std::monostate{};
  return cursor.ReadBlobValue(field.number, record);
}

void WriteFieldValue(TDataCursor& cursor, const TFieldDescriptor& field, std::span<std::uint8_t> record,
                     const TFieldValue& value) {
  if (!IsBlobType(field.type)) {
    cursor.Fields().SetField(field.number, record, value);
    return;
  }
  // Any value other than TBytes, null among them, is written as empty content.
  const auto* content = std::get_if<TBytes>(&value);
  cursor.WriteBlobValue(field.number, record, content != nullptr ? std::span<const std::uint8_t>(*content)
                                                                  : std::span<const std::uint8_t>{});
}

}  // namespace kura::tool
