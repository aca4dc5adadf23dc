#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/kura_engine_error.h"
#include "engine/storage/cache/buffered_file_owner.h"
#include "engine/storage/formats/field_descriptor.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/services/engine_services.h"

// A table stand-in for the index file and B+tree tests.
namespace kura::index_test {

// The owner a table would be, with every setting open to the test. Its change check
// re-reads the attached index header and, when the counter moved, drops the index cache;
// while the index header has unwritten changes (the writer's lock is held) it checks
// nothing.
class TIndexTable final : public TBufferedFileOwner {
 public:
  explicit TIndexTable(TEngineServices& engine, std::string name = "Memory/T") : engine_(engine), name_(std::move(name)) {}

  void Attach(TIndexFile* file) { file_ = file; }

  const std::string& TableName() const override { return name_; }
  TEngineServices& Engine() const override { return engine_; }
  std::uint32_t MaxRecordCount() const override { return 200'000'000; }
  std::uint64_t MaxTableDataSize() const override { return maxTableDataSize; }
  bool Exclusive() const override { return false; }
  bool InTransaction() const override { return false; }
  bool ReadOnly() const override { return false; }
  bool StrictChangeDetection() const override { return false; }
  bool ForceBufferFlush() const override { return false; }
  const TTableCipher& Cipher() const override { return cipher; }
  bool CheckTableChanged() override;
  void MarkModified() override {}

  std::uint64_t maxTableDataSize = 4'000'000'000;
  TTableCipher cipher;
  int changesSeen = 0;

 private:
  TEngineServices& engine_;
  std::string name_;
  TIndexFile* file_ = nullptr;
};

// Creates `file` in memory (the table's name + ".idx") with pages of `pageSize` bytes, a
// new header and the default descriptors, written; leaves it open (shared) with an empty
// cache.
void CreateIndexFile(TIndexFile& file, std::uint32_t pageSize);

// Writes the cached pages, the header and the descriptors.
void Flush(TIndexFile& file);

// `count` bytes of the file at `position`, as they are on disk.
std::vector<std::uint8_t> DiskBytes(TEngineFile& file, std::uint64_t position, std::size_t count);
// Page `page` as it is on disk (enciphered when the table is).
std::vector<std::uint8_t> PageOnDisk(TIndexFile& file, std::uint32_t page);

// A page image read by the layout table alone, without the page codec: the 13-byte
// header, then the entries, leaf keys unpacked by the index's compression (0 none, 1
// duplicate byte, 2 trailing byte, 3 full).
struct TDecodedEntry {
  std::vector<std::uint8_t> key{};
  // Child page or record number.
  std::uint32_t pointer = 0;
  // Branch entries with counts only.
  std::uint32_t count = 0;
  // As stored in a packed leaf entry.
  std::uint8_t prefix = 0;
  std::uint8_t suffix = 0;
  std::size_t storedSize = 0;
};
struct TDecodedPage {
  std::uint8_t type = 0;
  std::uint16_t entryCount = 0;
  std::uint32_t previous = 0;
  std::uint32_t next = 0;
  std::uint16_t encodedSize = 0;
  std::vector<TDecodedEntry> entries{};
  // The bytes after the last entry are all zero.
  bool zeroTail = true;
};
struct TIndexShape {
  std::size_t keySize = 0;
  bool unique = true;
  bool counts = true;
  int compression = 0;
};
TDecodedPage DecodePageImage(const std::vector<std::uint8_t>& image, const TIndexShape& shape);
// Page `page` of the file as on disk, decoded (the table must be plain).
TDecodedPage DecodedPageOnDisk(TIndexFile& file, std::uint32_t page, const TIndexShape& shape);

// A key of the default primary index: not null, the RecordID big-endian with the sign
// bit inverted.
std::vector<std::uint8_t> RecordIDKey(std::uint32_t recordID);

// Table fields laid out as a table would have them (physical sizes and offsets).
std::vector<TFieldDescriptor> LaidOut(std::vector<TFieldDescriptor> definitions);

// The engine code `action` raises; 0 when it raises none.
template <typename Action>
std::uint16_t EngineErrorOf(Action&& action) {
  try {
    action();
  } catch (const EKuraEngineError& error) {
    return error.EngineCode();
  }
  return 0;
}

}  // namespace kura::index_test
