#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/common/safe_object.h"
#include "engine/storage/blobs/blob_slot.h"
#include "engine/storage/formats/field_descriptor.h"

namespace kura {

// How an image was opened. Only a read-write image takes changes; any other mode is
// read-only, so its image is never modified and never stored.
enum class TBlobOpenMode : std::uint8_t { bomReadOnly = 0, bomReadWrite = 2 };

// The in-memory image of one open BLOB value: the whole value (inflated when the field is
// compressed), read and changed here and written back as one chain when its record is
// posted. A record buffer holding the image refers to it by its negative handle.
class TBlobBuffer final : public TSafeObject {
 public:
  // The largest value: the stored length is a signed 32-bit field.
  static constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;

  TBlobBuffer(TBlobHandle handle, const TFieldDescriptor& field, const TBlobReference& stored,
              std::uint32_t recordSlot, TBlobOpenMode mode, std::span<std::uint8_t> recordBuffer);

  TBlobHandle Handle() const noexcept { return handle_; }
  const TFieldDescriptor& Field() const noexcept { return field_; }
  // The value's chain as opened, or as the last store left it.
  const TBlobReference& Stored() const noexcept { return stored_; }
  void SetStored(const TBlobReference& stored) noexcept { stored_ = stored; }
  // The record slot of the record the value was read from (0 for a new record).
  std::uint32_t RecordSlot() const noexcept { return recordSlot_; }
  // The record buffer the image was opened in.
  std::span<std::uint8_t> RecordBuffer() const noexcept { return recordBuffer_; }

  TBlobOpenMode Mode() const noexcept { return mode_; }
  bool Writable() const noexcept { return mode_ == TBlobOpenMode::bomReadWrite; }
  void MakeWritable() noexcept { mode_ = TBlobOpenMode::bomReadWrite; }
  bool Modified() const noexcept { return modified_; }
  void ClearModified() noexcept { modified_ = false; }

  std::uint16_t OpenCount() const noexcept { return openCount_; }
  void AddOpen() noexcept { ++openCount_; }
  // Returns whether the last open was released.
  bool ReleaseOpen() noexcept { return openCount_ == 0 || --openCount_ == 0; }

  std::span<const std::uint8_t> Content() const noexcept { return content_; }
  std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(content_.size()); }
  // The value as it was before the first change (the content while unchanged).
  std::span<const std::uint8_t> PreviousContent() const noexcept;
  // Takes the value read from the file; the image stays unmodified.
  void Load(std::vector<std::uint8_t> content) noexcept;

  // Copies min(dest size, size - offset) bytes, none at or beyond the end; returns the count.
  std::uint32_t Read(std::uint32_t offset, std::span<std::uint8_t> dest) const noexcept;
  // Grows the value to offset + source size when that is larger (new bytes zero) and copies
  // the bytes in. The caller checks the mode and the length limit.
  void Write(std::uint32_t offset, std::span<const std::uint8_t> source);
  // Cuts the value or grows it with zero bytes.
  void Truncate(std::uint32_t length);

 private:
  // Keeps the previous content before the first change.
  void BeginChange();

  TBlobHandle handle_;
  TFieldDescriptor field_;
  TBlobReference stored_;
  std::uint32_t recordSlot_;
  TBlobOpenMode mode_;
  std::span<std::uint8_t> recordBuffer_;
  bool modified_ = false;
  std::uint16_t openCount_ = 1;
  std::vector<std::uint8_t> content_;
  std::optional<std::vector<std::uint8_t>> previousContent_;
};

}  // namespace kura
