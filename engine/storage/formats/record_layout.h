#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/common/md5.h"
#include "engine/storage/formats/data_file_header.h"
#include "engine/storage/formats/field_descriptor.h"

// The record slots of a data file: a 25-byte prefix (status, free-chain link, RecordID,
// RecordHash), then one slot per stored field (a presence byte and the value bytes),
// then zero padding to a multiple of 8.
namespace kura {

inline constexpr std::size_t kRecordStatusOffset = 0;
inline constexpr std::size_t kRecordLinkOffset = 1;
inline constexpr std::size_t kRecordIDOffset = 5;
inline constexpr std::size_t kRecordIDSize = 4;
inline constexpr std::size_t kRecordHashOffset = 9;
inline constexpr std::size_t kRecordHashSize = 16;
inline constexpr std::size_t kRecordUserDataOffset = 25;
// In front of each stored field's value: 1 when a value is present, 0 for NULL.
inline constexpr std::size_t kPresenceByteSize = 1;
inline constexpr std::size_t kRecordSizeAlignment = 8;

// Status 1 marks a deleted slot on the free chain; any other value a live record.
inline constexpr std::uint8_t kRecordStatusLive = 0;
inline constexpr std::uint8_t kRecordStatusDeleted = 1;

inline constexpr std::uint32_t kMaxRecordSize = 65534;
inline constexpr std::uint16_t kMaxFieldCount = 1024;
inline constexpr std::uint16_t kMaxBlobFieldCount = 128;

struct TRecordLayout {
  // May exceed kMaxRecordSize; the checks refuse such tables.
  std::uint32_t recordSize = 0;
  std::uint16_t blobFieldCount = 0;
  friend bool operator==(const TRecordLayout&, const TRecordLayout&) = default;
};

// The physical size of a field of a known type; 0 for a type no field can have.
std::uint16_t DerivedPhysicalSize(const TFieldDescriptor& field);

// The record-size algorithm: derives each field's physical size and gives each stored
// (non-computed) field the next slot in field order; computed columns get no slot.
TRecordLayout LayoutRecord(std::span<TFieldDescriptor> fields);

// Where the record slots start, where slot `slot` (1-based) lies, and the data file
// length that `slotCount` slots give.
std::uint64_t RecordAreaOffset(std::uint16_t fieldCount);
std::uint64_t RecordSlotPosition(std::uint32_t slot, std::uint16_t fieldCount, std::uint16_t recordSize);
std::uint64_t DataFileLength(std::uint32_t slotCount, std::uint16_t fieldCount, std::uint16_t recordSize);

// The prefix of a record slot.
bool IsDeletedSlot(std::span<const std::uint8_t> slot);
std::uint32_t RecordLink(std::span<const std::uint8_t> slot);
void SetRecordLink(std::span<std::uint8_t> slot, std::uint32_t link);
std::int32_t RecordIDOf(std::span<const std::uint8_t> slot);
void SetRecordID(std::span<std::uint8_t> slot, std::int32_t recordID);
TMd5Digest RecordHashOf(std::span<const std::uint8_t> slot);
void SetRecordHash(std::span<std::uint8_t> slot, const TMd5Digest& hash);

// A stored field's slot in a record: whether a value is present, and its value bytes.
bool FieldValuePresent(std::span<const std::uint8_t> record, const TFieldDescriptor& field);
std::span<const std::uint8_t> FieldValueBytes(std::span<const std::uint8_t> record, const TFieldDescriptor& field);
std::span<std::uint8_t> FieldValueBytes(std::span<std::uint8_t> record, const TFieldDescriptor& field);

// MD5 over the user part of the record (bytes 25 to the record size), taken over a copy
// in which every BLOB field slot and every hidden-column slot is zeroed, so that rewriting
// a BLOB alone leaves the hash as it was.
TMd5Digest ComputeRecordHash(std::span<const std::uint8_t> record, std::span<const TFieldDescriptor> fields);

// Slot reuse. The slot a new record takes: the head of the free chain when the chain is
// not empty, else a new slot at the end.
std::uint32_t SlotForNewRecord(const TDataFileHeader& header);
// Takes the slot SlotForNewRecord chose and counts the record: a reused slot (whose bytes,
// read before the new record is written over them, are `slotBytes`) leaves the free chain,
// which continues at its link; otherwise the next-slot number moves on.
void ClaimRecordSlot(TDataFileHeader& header, std::span<const std::uint8_t> slotBytes);
// Deletes the record in slot `slot`: marks it deleted, links it in front of the free chain
// and uncounts the record.
void ReleaseRecordSlot(TDataFileHeader& header, std::uint32_t slot, std::span<std::uint8_t> slotBytes);

}  // namespace kura
