/*
 * Moves one field value between a record image and a variant. Both functions branch on the field's
 * type. BLOB fields go through the cursor's BLOB read and write, and all other fields go through
 * GetField or SetField with the type conversion.
 */
#include "components/record_field_access.h"

#include "components/field_value_conversion.h"
#include "engine/storage/formats/field_types.h"
#include "platform/dataset/variant_convert.h"

namespace kura {

platform::TVariant ReadRecordField(TDataCursor& cursor, std::uint16_t number, std::span<const std::uint8_t> image) {
  const TFieldValue value = cursor.Fields().GetField(number, image);
  if (!IsBlobType(cursor.Fields().Field(number).type)) return ToVariant(value);
  // A null BLOB returns an empty variant without reading its data.
  if (IsNullValue(value)) return {};
  const TBytes bytes = cursor.ReadBlobValue(number, image);
  return std::string(bytes.begin(), bytes.end());
}

void WriteRecordField(TDataCursor& cursor, std::uint16_t number, std::span<std::uint8_t> image,
                      const platform::TVariant& value) {
  const TFieldDescriptor& field = cursor.Fields().Field(number);
  if (IsBlobType(field.type)) {
    // A null value is written as an empty byte string.
    cursor.WriteBlobValue(number, image,
                          platform::VarIsNull(value) ? platform::TByteString() : platform::VariantToBytes(value));
  } else {
    cursor.Fields().SetField(number, image, ToFieldValue(field, value));
  }
}

}  // namespace kura
