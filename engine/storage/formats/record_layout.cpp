/*
 * Works out the byte layout of record slots from field descriptors, reads and writes the fixed
 * slot prefix and field values, and keeps the free chain of deleted slots in the data file header.
 * LayoutRecord must run first: it fills each descriptor's physicalSize and offset, which
 * FieldValuePresent, FieldValueBytes and ComputeRecordHash then read. Slot positions depend on the
 * field count because the record area starts after the header and the descriptor array. An insert
 * calls SlotForNewRecord and then ClaimRecordSlot with that slot's old bytes. A delete calls
 * ReleaseRecordSlot, which pushes the slot onto the head of the chain.
 */
#include "engine/storage/formats/record_layout.h"

#include <algorithm>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/storage/formats/field_types.h"

namespace kura {

std::uint16_t DerivedPhysicalSize(const TFieldDescriptor& field) {
  const TFieldTypeInfo* type = FindFieldType(field.type, field.subtype);
  // An unknown type and subtype pair gives 0, so such a field takes only its presence byte in the
  // layout.
  return type == nullptr ? 0 : type->PhysicalSize(field.declaredSize);
}

TRecordLayout LayoutRecord(std::span<TFieldDescriptor> fields) {
  // Field slots start right after the 25-byte prefix; one Integer of 4 bytes ends at 25 + 1 + 4 =
  // 30, which rounds to 32.
  std::uint32_t runningOffset = kRecordUserDataOffset;
  TRecordLayout layout;
  for (TFieldDescriptor& field : fields) {
    field.physicalSize = DerivedPhysicalSize(field);
    field.physicalScale = field.scale;
    // BLOBs are counted before the computed check, so a computed BLOB field still counts toward
    // kMaxBlobFieldCount.
    if (IsBlobType(field.type)) ++layout.blobFieldCount;
    // Computed fields get no slot and their offset is left untouched; the next stored field takes
    // the offset the computed one would have had.
    if (field.computed) continue;
    field.offset = static_cast<std::uint16_t>(runningOffset);
    runningOffset += kPresenceByteSize + field.physicalSize;
  }
  // Rounds up to a multiple of 8: three Integers end at 25 + 3 × 5 = 40, which stays 40, while 41
  // would become 48.
  layout.recordSize = (runningOffset + kRecordSizeAlignment - 1) / kRecordSizeAlignment * kRecordSizeAlignment;
  return layout;
}

std::uint64_t RecordAreaOffset(std::uint16_t fieldCount) {
  // The descriptor array follows the fixed header, one descriptor per field, so more fields push
  // the records further out.
  return kFileHeaderSize + static_cast<std::uint64_t>(fieldCount) * kFieldDescriptorSize;
}

std::uint64_t RecordSlotPosition(std::uint32_t slot, std::uint16_t fieldCount, std::uint16_t recordSize) {
  // Slots are 1-based, so slot 1 starts exactly at the record area.
  return RecordAreaOffset(fieldCount) + (static_cast<std::uint64_t>(slot) - 1) * recordSize;
}

std::uint64_t DataFileLength(std::uint32_t slotCount, std::uint16_t fieldCount, std::uint16_t recordSize) {
  return RecordAreaOffset(fieldCount) + static_cast<std::uint64_t>(slotCount) * recordSize;
}

bool IsDeletedSlot(std::span<const std::uint8_t> slot) { return slot[kRecordStatusOffset] == kRecordStatusDeleted; }

std::uint32_t RecordLink(std::span<const std::uint8_t> slot) {
  return ReadLE<std::uint32_t>(&slot[kRecordLinkOffset]);
}

void SetRecordLink(std::span<std::uint8_t> slot, std::uint32_t link) {
  WriteLE<std::uint32_t>(&slot[kRecordLinkOffset], link);
}

std::int32_t RecordIDOf(std::span<const std::uint8_t> slot) { return ReadLE<std::int32_t>(&slot[kRecordIDOffset]); }

void SetRecordID(std::span<std::uint8_t> slot, std::int32_t recordID) {
  WriteLE<std::int32_t>(&slot[kRecordIDOffset], recordID);
}

TMd5Digest RecordHashOf(std::span<const std::uint8_t> slot) {
  TMd5Digest hash{};
  std::copy_n(&slot[kRecordHashOffset], hash.size(), hash.begin());
  return hash;
}

void SetRecordHash(std::span<std::uint8_t> slot, const TMd5Digest& hash) {
  std::copy(hash.begin(), hash.end(), &slot[kRecordHashOffset]);
}

bool FieldValuePresent(std::span<const std::uint8_t> record, const TFieldDescriptor& field) {
  // The presence byte sits at the field's own offset, and any nonzero value counts as present.
  return record[field.offset] != 0;
}

std::span<const std::uint8_t> FieldValueBytes(std::span<const std::uint8_t> record, const TFieldDescriptor& field) {
  return record.subspan(field.offset + kPresenceByteSize, field.physicalSize);
}

std::span<std::uint8_t> FieldValueBytes(std::span<std::uint8_t> record, const TFieldDescriptor& field) {
  return record.subspan(field.offset + kPresenceByteSize, field.physicalSize);
}

TMd5Digest ComputeRecordHash(std::span<const std::uint8_t> record, std::span<const TFieldDescriptor> fields) {
  // Computed fields are never zeroed, even BLOB or hidden ones, since they have no slot of their
  // own.
  const auto excludedFromHash = [](const TFieldDescriptor& field) {
    return !field.computed && (IsBlobType(field.type) || field.hidden);
  };
  const std::span<const std::uint8_t> userPart = record.subspan(kRecordUserDataOffset);
  // With nothing to zero, the user part is hashed in place and no copy is made.
  if (std::none_of(fields.begin(), fields.end(), excludedFromHash)) return Md5(userPart);
  // The whole record is copied rather than the user part alone, so that field offsets, which count
  // from the slot start, index the copy directly.
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  for (const TFieldDescriptor& field : fields) {
    if (!excludedFromHash(field)) continue;
    std::fill_n(copy.begin() + field.offset, kPresenceByteSize + field.physicalSize, 0);
  }
  return Md5(std::span<const std::uint8_t>(copy).subspan(kRecordUserDataOffset));
}

std::uint32_t SlotForNewRecord(const TDataFileHeader& header) {
  // Slot numbers start at 1, so 0 in firstFreeSlot means the chain is empty.
  return header.firstFreeSlot != 0 ? header.firstFreeSlot : header.nextSlot;
}

void ClaimRecordSlot(TDataFileHeader& header, std::span<const std::uint8_t> slotBytes) {
  if (header.firstFreeSlot != 0) {
    // The link of a slot that is not marked deleted means nothing: the chain ends there.
    header.firstFreeSlot = IsDeletedSlot(slotBytes) ? RecordLink(slotBytes) : 0;
  } else {
    // Only a new slot at the end advances nextSlot; a reused slot already lies below it.
    ++header.nextSlot;
  }
  // Both branches count the record, whether the slot is reused or new.
  ++header.recordCount;
}

void ReleaseRecordSlot(TDataFileHeader& header, std::uint32_t slot, std::span<std::uint8_t> slotBytes) {
  slotBytes[kRecordStatusOffset] = kRecordStatusDeleted;
  // The old head becomes this slot's link, so the slot deleted last is the first one reused.
  SetRecordLink(slotBytes, header.firstFreeSlot);
  header.firstFreeSlot = slot;
  // The count stops at 0 rather than wrapping around.
  if (header.recordCount > 0) --header.recordCount;
}

}  // namespace kura
