/*
 * Reads and writes a BLOB field's slot in a record image: the presence byte at the field's offset
 * and the reference bytes after it, decoded and encoded by the block format's reference functions.
 */
#include "engine/storage/blobs/blob_slot.h"

#include "engine/storage/formats/record_layout.h"

namespace kura {
namespace {

std::span<const std::uint8_t, kBlobReferenceSize> ReferenceBytes(std::span<const std::uint8_t> record,
                                                                 const TFieldDescriptor& field) {
  // Only the first kBlobReferenceSize value bytes hold the reference.
  return FieldValueBytes(record, field).first<kBlobReferenceSize>();
}

}  // namespace

TBlobSlot ReadBlobSlot(std::span<const std::uint8_t> record, const TFieldDescriptor& field) {
  return TBlobSlot{.present = FieldValuePresent(record, field),
                   .reference = DecodeBlobReference(ReferenceBytes(record, field))};
}

void WriteBlobSlot(std::span<std::uint8_t> record, const TFieldDescriptor& field, const TBlobSlot& slot) {
  // The presence byte is written straight at the field's offset, before the reference bytes.
  record[field.offset] = slot.present ? 1 : 0;
  EncodeBlobReference(slot.reference, FieldValueBytes(record, field).first<kBlobReferenceSize>());
}

}  // namespace kura
