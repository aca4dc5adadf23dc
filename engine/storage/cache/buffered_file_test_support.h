#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/cache/blob_file.h"
#include "engine/storage/cache/buffered_file_owner.h"
#include "engine/storage/cache/data_file.h"
#include "engine/storage/services/engine_services.h"

// A table stand-in for the buffered-file tests and helpers that build small in-memory tables.
namespace kura::buffer_test {

// Record size of the test table: one Integer field (25 + 5 bytes, rounded up to 32).
inline constexpr std::uint32_t kTestRecordSize = 32;
inline constexpr std::uint32_t kTestBlockSize = 64;

// The owner a table would be, with every setting open to the test. A change check of a
// shared table outside a transaction re-reads the attached data header and, when its
// counter moved, re-reads the BLOB header and drops both caches.
class TFakeTable final : public TBufferedFileOwner {
 public:
  explicit TFakeTable(TEngineServices& engine, std::string name = "Memory/T") : engine_(engine), name_(std::move(name)) {}

  void Attach(TDataFile* data, TBlobFile* blob = nullptr) {
    data_ = data;
    blob_ = blob;
  }

  const std::string& TableName() const override { return name_; }
  TEngineServices& Engine() const override { return engine_; }
  std::uint32_t MaxRecordCount() const override { return maxRecordCount; }
  std::uint64_t MaxTableDataSize() const override { return maxTableDataSize; }
  bool Exclusive() const override { return exclusive; }
  bool InTransaction() const override { return inTransaction; }
  bool ReadOnly() const override { return readOnly; }
  bool StrictChangeDetection() const override { return strictChangeDetection; }
  bool ForceBufferFlush() const override { return forceBufferFlush; }
  const TTableCipher& Cipher() const override { return cipher; }
  bool CheckTableChanged() override;
  void MarkModified() override { ++modifiedMarks; }

  std::uint32_t maxRecordCount = 200'000'000;
  std::uint64_t maxTableDataSize = 4'000'000'000;
  bool exclusive = false;
  bool inTransaction = false;
  bool readOnly = false;
  bool strictChangeDetection = false;
  bool forceBufferFlush = false;
  TTableCipher cipher;
  int changeChecks = 0;
  int modifiedMarks = 0;

 private:
  TEngineServices& engine_;
  std::string name_;
  TDataFile* data_ = nullptr;
  TBlobFile* blob_ = nullptr;
};

// Recognisable content of slot `slot`, `size` bytes.
std::vector<std::uint8_t> SlotPattern(std::uint32_t slot, std::size_t size, std::uint8_t variant = 0);

// Creates `file` (in memory, named after the table) with the test table's header and
// descriptors and `slots` records holding SlotPattern, written; leaves it open with an
// empty cache and fresh statistics.
void CreateDataFile(TDataFile& file, std::uint32_t slots);
// The same for a BLOB file of kTestBlockSize-byte blocks; each block's header carries its
// number as BLOB identifier.
void CreateBlobFile(TBlobFile& file, std::uint32_t blocks);

// Changes slot `slot` through the cache (the buffer is released again).
void Rewrite(TBufferedFile& file, std::uint32_t slot, std::uint8_t variant);

// `count` bytes of the file at `position`, as they are on disk.
std::vector<std::uint8_t> DiskBytes(TBufferedFile& file, std::uint64_t position, std::size_t count);
std::vector<std::uint8_t> SlotOnDisk(TBufferedFile& file, std::uint32_t slot);

}  // namespace kura::buffer_test
