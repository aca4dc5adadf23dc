#pragma once

#include <string>

#include "engine/storage/cache/buffered_file_owner.h"
#include "engine/storage/formats/data_file_header.h"
#include "engine/storage/formats/table_cipher.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/tables/data_engine.h"
#include "tools/kura/table_path.h"

namespace kura::tool {

// A table's index file as the inspecting commands read it: opened for reading without
// the table layer (no lock file, nothing created or changed), pages read through a cache
// of its own. Errors name the table.
class TTableIndexFile final : private TBufferedFileOwner {
 public:
  // `header` is the table's data header (page size, encryption); `cipher` opens its buffers.
  TTableIndexFile(TDataEngine& engine, const TTablePath& path, const TDataFileHeader& header, TTableCipher cipher);

  // The index file is there (TABLE plus the index extension).
  bool Exists() { return file_.Exists(); }
  // Opens it (11010 when missing) and reads the header and descriptors with the checks of
  // every open (12035, 12036, 8961).
  void Open();
  TIndexFile& File() noexcept { return file_; }

 private:
  const std::string& TableName() const override { return tableName_; }
  TDataEngine& Engine() const override { return engine_; }
  std::uint32_t MaxRecordCount() const override { return engine_.MaxRecordCount(); }
  std::uint64_t MaxTableDataSize() const override { return engine_.MaxTableDataSize(); }
  bool Exclusive() const override { return false; }
  bool InTransaction() const override { return false; }
  bool ReadOnly() const override { return true; }
  // What is read is one snapshot: no change detection.
  bool StrictChangeDetection() const override { return true; }
  bool ForceBufferFlush() const override { return false; }
  const TTableCipher& Cipher() const override { return cipher_; }
  bool CheckTableChanged() override { return false; }
  void MarkModified() override {}

  TDataEngine& engine_;
  std::string tableName_;
  std::uint32_t pageSize_;
  TTableCipher cipher_;
  TIndexFile file_;
};

}  // namespace kura::tool
