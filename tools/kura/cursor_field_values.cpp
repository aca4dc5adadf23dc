#include "tools/kura/cursor_field_values.h"

#include <variant>
#include <vector>

#include "engine/storage/formats/field_types.h"

namespace kura::tool {

TFieldValue ReadFieldValue(TDataCursor& cursor, const TFieldDescriptor& field, std::span<const std::uint8_t> record) {
  TFieldValue value = cursor.Fields().GetField(field.number, record);
  if (!IsBlobType(field.type)) return value;
  if (IsNullValue(value)) return std::monostate{};
  // The image is opened in a copy: the caller's record keeps its stored reference.
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  const TOpenedBlob blob = cursor.OpenBlob(field.number, copy, TBlobOpenMode::bomReadOnly);
  TBytes content(blob.length);
  cursor.ReadBlob(blob.handle, 0, content);
  cursor.FreeBlob(blob.handle);
  return content;
}

void WriteFieldValue(TDataCursor& cursor, const TFieldDescriptor& field, std::span<std::uint8_t> record,
                     const TFieldValue& value) {
  if (!IsBlobType(field.type)) {
    cursor.Fields().SetField(field.number, record, value);
    return;
  }
  const TOpenedBlob blob = cursor.OpenBlob(field.number, record, TBlobOpenMode::bomReadWrite);
  cursor.TruncateBlob(blob.handle, 0);
  if (const auto* content = std::get_if<TBytes>(&value)) cursor.WriteBlob(blob.handle, 0, *content);
}

}  // namespace kura::tool
