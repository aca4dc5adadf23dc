#pragma once

#include <cstdint>
#include <memory>

#include "engine/storage/cache/buffered_file.h"
#include "engine/storage/formats/blob_block.h"
#include "engine/storage/formats/blob_file_header.h"

namespace kura {

// A cached BLOB block: its 18-byte block header kept apart from its content (block size
// - 18 bytes). On disk both form one slot, enciphered as one buffer.
class TBlock final : public TBuffer {
 public:
  using TBuffer::TBuffer;

  const TBlobBlockHeader& BlockHeader() const noexcept { return blockHeader_; }
  // Marks the block dirty.
  void SetBlockHeader(const TBlobBlockHeader& header) noexcept;

  void CopyFrom(const TBuffer& other) override;
  void Reset(std::uint32_t number) override;
  bool Equals(const TBuffer& other) const override;

 protected:
  void TakeSlotBytes(std::span<const std::uint8_t> plain) override;
  void MakeSlotBytes(std::span<std::uint8_t> plain) const override;

 private:
  TBlobBlockHeader blockHeader_;
};

struct TBlockLookup {
  // Pinned for the caller; null when !ok (see TBufferLookup).
  TBlock* block = nullptr;
  bool ok = false;
};

// The BLOB file of a table: the 512-byte header (enciphered as one buffer) and the blocks,
// cached as TBlock buffers. The block size is the table's (data header), set before use.
class TBlobFile final : public TBufferedFile {
 public:
  static constexpr std::uint32_t kGrowthStep = 32;
  static constexpr std::uint32_t kBufferOverhead = 56;

  explicit TBlobFile(TBufferedFileOwner& owner);

  // A size outside 64-65536 or not a multiple of 8 is a corrupt header (8961). Blocks
  // cached with another size are dropped.
  void SetBlockSize(std::uint32_t blockSize);
  std::uint32_t BlockSize() const noexcept { return blockSize_; }
  TBlobFileHeader& Header() noexcept { return header_; }
  const TBlobFileHeader& Header() const noexcept { return header_; }

  // GetBuffer for a block.
  TBlockLookup GetBlock(std::uint32_t number, TReadAhead readAhead = {});

  std::uint64_t HeaderBytes() const override;
  std::uint32_t SlotSize() const override { return blockSize_; }
  std::uint32_t ContentSize() const override;
  std::uint32_t SlotCount() const override;

  // Also checks version and signature (12035, 12036).
  bool ReadHeader() override;
  void WriteHeader() override;
  void MarkHeaderChanged() override;
  bool HeaderChanged() const override { return header_.headerChanged; }

 protected:
  std::unique_ptr<TBuffer> NewBuffer() override;
  TBufferBudget Budget() const override;
  std::uint32_t GrowthStep() const override { return kGrowthStep; }
  // No read-ahead: blocks of a value are chained, not consecutive.
  std::uint32_t ReadAheadLimitFor(std::uint32_t capacity) const override;
  std::uint16_t CorruptBufferError() const override;
  // Full when the file exceeds the maximum size.
  void CheckRoomForSlot() const override;
  void CountAppendedSlot() override;
  void ResetHeaderToEmpty() override;

 private:
  TBlobFileHeader header_;
  std::uint32_t blockSize_ = 0;
};

}  // namespace kura
