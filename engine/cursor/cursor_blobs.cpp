// The cursor's BLOB images (TOpenBlobs over the cursor's table): opened in record buffers,
// read and changed in memory, written by the record change that posts them.
#include "engine/cursor/data_cursor.h"

#include <vector>

namespace kura {

// The record must match the cursor's record size; the field number selects the field descriptor
// that the cursor's BLOB images open against.
TOpenedBlob TDataCursor::OpenBlob(std::uint16_t fieldNumber, std::span<std::uint8_t> record, TBlobOpenMode mode) {
  RequireOpen();
  RequireRecordSize(record);
  return blobs_->OpenBlob(fields_->Field(fieldNumber), record, mode);
}

std::uint32_t TDataCursor::ReadBlob(TBlobHandle handle, std::uint32_t offset, std::span<std::uint8_t> dest) const {
  RequireOpen();
  return blobs_->ReadBlob(handle, offset, dest);
}

void TDataCursor::WriteBlob(TBlobHandle handle, std::uint32_t offset, std::span<const std::uint8_t> source) {
  RequireOpen();
  blobs_->WriteBlob(handle, offset, source);
}

void TDataCursor::TruncateBlob(TBlobHandle handle, std::uint32_t length) {
  RequireOpen();
  blobs_->TruncateBlob(handle, length);
}

std::uint32_t TDataCursor::GetBlobSize(TBlobHandle handle) const {
  RequireOpen();
  return blobs_->GetBlobSize(handle);
}

void TDataCursor::FreeBlob(TBlobHandle handle) {
  RequireOpen();
  blobs_->FreeBlob(handle);
}

// Opens on a copy of the record, so the read-only open never touches the caller's bytes. The whole
// value is read from offset 0 and the handle is freed before returning; a 40-byte BLOB yields a
// 40-byte TBytes.
TBytes TDataCursor::ReadBlobValue(std::uint16_t fieldNumber, std::span<const std::uint8_t> record) {
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  const TOpenedBlob blob = OpenBlob(fieldNumber, copy, TBlobOpenMode::bomReadOnly);
  TBytes value(blob.length);
  ReadBlob(blob.handle, 0, value);
  FreeBlob(blob.handle);
  return value;
}

// Empties the image before writing from offset 0, so the bytes replace the old value whole. The
// handle stays open in the record for the change that posts it.
void TDataCursor::WriteBlobValue(std::uint16_t fieldNumber, std::span<std::uint8_t> record,
                                 std::span<const std::uint8_t> bytes) {
  const TOpenedBlob blob = OpenBlob(fieldNumber, record, TBlobOpenMode::bomReadWrite);
  TruncateBlob(blob.handle, 0);
  WriteBlob(blob.handle, 0, bytes);
}

// Does nothing when the cursor has no BLOB images object.
void TDataCursor::FreeAllBlobs() noexcept {
  if (blobs_) blobs_->FreeAllBlobs();
}

}  // namespace kura
