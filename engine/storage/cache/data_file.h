#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/cache/buffered_file.h"
#include "engine/storage/formats/data_file_header.h"
#include "engine/storage/formats/field_descriptor.h"

namespace kura {

// A cached record slot; its content is the whole slot (record-size bytes).
class TRecord final : public TBuffer {
 public:
  using TBuffer::TBuffer;
};

// The data file of a table: the 512-byte header (never enciphered), the field descriptors
// (enciphered as one buffer) and the record slots, cached as TRecord buffers.
class TDataFile final : public TBufferedFile {
 public:
  static constexpr std::uint32_t kGrowthStep = 64;
  static constexpr std::uint32_t kBufferOverhead = 36;

  explicit TDataFile(TBufferedFileOwner& owner);

  // The header held in memory; the table changes its counters here and marks it changed.
  TDataFileHeader& Header() noexcept { return header_; }
  const TDataFileHeader& Header() const noexcept { return header_; }
  const std::vector<TFieldDescriptor>& Fields() const noexcept { return fields_; }
  // Takes new descriptors (the header must describe them: field count, record size); they
  // are written by WriteFieldDescriptors or the next table flush.
  void SetFields(std::vector<TFieldDescriptor> fields);
  // Reads and deciphers the descriptors the header announces.
  void ReadFieldDescriptors();
  void WriteFieldDescriptors();

  std::uint64_t HeaderBytes() const override;
  std::uint32_t SlotSize() const override { return header_.recordSize; }
  std::uint32_t ContentSize() const override { return header_.recordSize; }
  std::uint32_t SlotCount() const override;

  // Also checks version, signature and field count (12035, 12036, 8961).
  bool ReadHeader() override;
  // Stamps the last-updated time too.
  void WriteHeader() override;
  void MarkHeaderChanged() override;
  bool HeaderChanged() const override { return header_.headerChanged; }
  bool WriteChangedDescriptors() override;

 protected:
  std::unique_ptr<TBuffer> NewBuffer() override;
  TBufferBudget Budget() const override;
  std::uint32_t GrowthStep() const override { return kGrowthStep; }
  // Half the capacity, at least 1.
  std::uint32_t ReadAheadLimitFor(std::uint32_t capacity) const override;
  std::uint16_t CorruptBufferError() const override;
  // Full when the slots reach the maximum record count or the file exceeds the maximum size.
  void CheckRoomForSlot() const override;
  void CountAppendedSlot() override;
  void ResetHeaderToEmpty() override;

 private:
  TDataFileHeader header_;
  std::vector<TFieldDescriptor> fields_;
  bool descriptorsChanged_ = false;
};

}  // namespace kura
