/*
 * Serves a table's data file: the header held in memory, the field descriptors after it and
 * records cached as TRecord buffers. ReadHeader reports whether the stored change counter moved,
 * and appends bump nextSlot and mark the header for the next flush.
 */
#include "engine/storage/cache/data_file.h"

#include <algorithm>
#include <utility>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/calendar.h"
#include "engine/storage/formats/data_file_reading.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {

TDataFile::TDataFile(TBufferedFileOwner& owner) : TBufferedFile(owner) {}

void TDataFile::SetFields(std::vector<TFieldDescriptor> fields) {
  fields_ = std::move(fields);
  // Stays set until the descriptors are written, so WriteChangedDescriptors picks them up.
  descriptorsChanged_ = true;
}

void TDataFile::ReadFieldDescriptors() {
  fields_ = kura::ReadFieldDescriptors(*this, header_, Cipher());
  descriptorsChanged_ = false;
}

void TDataFile::WriteFieldDescriptors() {
  WriteAt(kFileHeaderSize, EncodeFieldDescriptorArray(fields_, Cipher()));
  descriptorsChanged_ = false;
}

std::uint64_t TDataFile::HeaderBytes() const { return RecordAreaOffset(header_.fieldCount); }

// nextSlot is one past the last slot: 5 means 4 slots, and 0 is treated as empty.
std::uint32_t TDataFile::SlotCount() const { return header_.nextSlot > 0 ? header_.nextSlot - 1 : 0; }

bool TDataFile::ReadHeader() {
  // Counter and record size are kept to compare against the reread header.
  const std::uint32_t heldCounter = header_.prologue.changeCounter;
  const std::uint16_t heldRecordSize = header_.recordSize;
  header_ = ReadDataFileHeader(*this, Errors(), Owner().Engine().EngineSignatureDigest());
  if (header_.recordSize != heldRecordSize) {
    // Records of another size (the table was restructured) cannot be kept.
    DropAll();
    SizeCache();
  }
  // True when the stored counter differs from the one held before the read.
  return header_.prologue.changeCounter != heldCounter;
}

void TDataFile::WriteHeader() {
  // The header in memory moves on only once the write succeeded.
  TDataFileHeader written = header_;
  WriteAt(0, TakeDataHeaderForWrite(written, CurrentLocalDateTime()));
  header_ = written;
}

void TDataFile::MarkHeaderChanged() { MarkDataHeaderChanged(header_); }

bool TDataFile::WriteChangedDescriptors() {
  if (!descriptorsChanged_) return false;
  WriteFieldDescriptors();
  return true;
}

std::unique_ptr<TBuffer> TDataFile::NewBuffer() { return std::make_unique<TRecord>(*this); }

TBufferBudget TDataFile::Budget() const {
  const TEngineServices& engine = Owner().Engine();
  return {engine.MaxTableDataBufferSize(), engine.MaxTableDataBufferCount(), kBufferOverhead};
}

// Capacity 7 gives 3; capacity 1 gives 0, raised to 1.
std::uint32_t TDataFile::ReadAheadLimitFor(std::uint32_t capacity) const { return std::max<std::uint32_t>(1, capacity / 2); }

std::uint16_t TDataFile::CorruptBufferError() const { return kErrRecordBuffersCorrupt; }

void TDataFile::CheckRoomForSlot() const {
  // Slot count is checked with >=, data size with >, so a file at exactly the maximum size still
  // takes a slot.
  if (SlotCount() >= Owner().MaxRecordCount() || DataSize() > Owner().MaxTableDataSize()) RaiseTableFull();
}

void TDataFile::CountAppendedSlot() {
  ++header_.nextSlot;
  MarkDataHeaderChanged(header_);
}

void TDataFile::ResetHeaderToEmpty() { ResetDataHeaderToEmpty(header_); }

}  // namespace kura
