#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/common/engine_errors.h"
#include "engine/common/md5.h"
#include "engine/storage/compression_hooks.h"
#include "engine/storage/file_registry.h"

namespace kura {

// The one storage-engine object of the process: the configuration every table operation
// reads, the registry of open files and the raising of engine errors. Configuration is
// changed only while the engine is inactive (the engine component enforces it) and read
// without locking afterwards.
class TDataEngine {
 public:
  // Data cache budget per table.
  static constexpr std::uint32_t kDefaultMaxTableDataBufferSize = 32768;
  static constexpr std::uint32_t kDefaultMaxTableDataBufferCount = 8192;
  // Index cache budget per table.
  static constexpr std::uint32_t kDefaultMaxTableIndexBufferSize = 65536;
  static constexpr std::uint32_t kDefaultMaxTableIndexBufferCount = 8192;
  // BLOB cache budget per table.
  static constexpr std::uint32_t kDefaultMaxTableBlobBufferSize = 32768;
  static constexpr std::uint32_t kDefaultMaxTableBlobBufferCount = 8192;

  TDataEngine();
  TDataEngine(const TDataEngine&) = delete;
  TDataEngine& operator=(const TDataEngine&) = delete;

  // Fixes the size limits from the large-file support setting; Deactivate ends that state.
  void Activate();
  void Deactivate();
  bool Active() const noexcept { return active_; }

  // The text whose MD5 digest marks every file the engine writes.
  const std::string& EngineSignature() const noexcept { return engineSignature_; }
  void SetEngineSignature(std::string_view signature);
  const TMd5Digest& EngineSignatureDigest() const noexcept { return engineSignatureDigest_; }

  const std::string& TableDataExtension() const noexcept { return tableDataExtension_; }
  void SetTableDataExtension(std::string_view extension) { tableDataExtension_ = extension; }
  const std::string& TableIndexExtension() const noexcept { return tableIndexExtension_; }
  void SetTableIndexExtension(std::string_view extension) { tableIndexExtension_ = extension; }
  const std::string& TableBlobExtension() const noexcept { return tableBlobExtension_; }
  void SetTableBlobExtension(std::string_view extension) { tableBlobExtension_ = extension; }

  // Extensions of a table's backup files.
  const std::string& TableDataBackupExtension() const noexcept { return tableDataBackupExtension_; }
  void SetTableDataBackupExtension(std::string_view extension) { tableDataBackupExtension_ = extension; }
  const std::string& TableIndexBackupExtension() const noexcept { return tableIndexBackupExtension_; }
  void SetTableIndexBackupExtension(std::string_view extension) { tableIndexBackupExtension_ = extension; }
  const std::string& TableBlobBackupExtension() const noexcept { return tableBlobBackupExtension_; }
  void SetTableBlobBackupExtension(std::string_view extension) { tableBlobBackupExtension_ = extension; }

  // Extensions used while a table is upgraded.
  const std::string& TableDataUpgradeExtension() const noexcept { return tableDataUpgradeExtension_; }
  void SetTableDataUpgradeExtension(std::string_view extension) { tableDataUpgradeExtension_ = extension; }
  const std::string& TableIndexUpgradeExtension() const noexcept { return tableIndexUpgradeExtension_; }
  void SetTableIndexUpgradeExtension(std::string_view extension) { tableIndexUpgradeExtension_ = extension; }
  const std::string& TableBlobUpgradeExtension() const noexcept { return tableBlobUpgradeExtension_; }
  void SetTableBlobUpgradeExtension(std::string_view extension) { tableBlobUpgradeExtension_ = extension; }

  // Extensions of temporary tables.
  const std::string& TableDataTempExtension() const noexcept { return tableDataTempExtension_; }
  void SetTableDataTempExtension(std::string_view extension) { tableDataTempExtension_ = extension; }
  const std::string& TableIndexTempExtension() const noexcept { return tableIndexTempExtension_; }
  void SetTableIndexTempExtension(std::string_view extension) { tableIndexTempExtension_ = extension; }
  const std::string& TableBlobTempExtension() const noexcept { return tableBlobTempExtension_; }
  void SetTableBlobTempExtension(std::string_view extension) { tableBlobTempExtension_ = extension; }

  std::uint32_t MaxTableDataBufferSize() const noexcept { return maxTableDataBufferSize_; }
  void SetMaxTableDataBufferSize(std::uint32_t size) noexcept { maxTableDataBufferSize_ = size; }
  std::uint32_t MaxTableDataBufferCount() const noexcept { return maxTableDataBufferCount_; }
  void SetMaxTableDataBufferCount(std::uint32_t count) noexcept { maxTableDataBufferCount_ = count; }
  std::uint32_t MaxTableIndexBufferSize() const noexcept { return maxTableIndexBufferSize_; }
  void SetMaxTableIndexBufferSize(std::uint32_t size) noexcept { maxTableIndexBufferSize_ = size; }
  std::uint32_t MaxTableIndexBufferCount() const noexcept { return maxTableIndexBufferCount_; }
  void SetMaxTableIndexBufferCount(std::uint32_t count) noexcept { maxTableIndexBufferCount_ = count; }
  std::uint32_t MaxTableBlobBufferSize() const noexcept { return maxTableBlobBufferSize_; }
  void SetMaxTableBlobBufferSize(std::uint32_t size) noexcept { maxTableBlobBufferSize_ = size; }
  std::uint32_t MaxTableBlobBufferCount() const noexcept { return maxTableBlobBufferCount_; }
  void SetMaxTableBlobBufferCount(std::uint32_t count) noexcept { maxTableBlobBufferCount_ = count; }

  // Chooses the size limits at activation.
  bool LargeFileSupport() const noexcept { return largeFileSupport_; }
  void SetLargeFileSupport(bool enabled) noexcept { largeFileSupport_ = enabled; }
  // The largest size of a table file and the most record slots of a table, as fixed at the
  // last activation (the limits without large-file support before the first).
  std::uint64_t MaxTableDataSize() const noexcept { return maxTableDataSize_; }
  std::uint32_t MaxRecordCount() const noexcept { return maxRecordCount_; }

  TEngineErrors& Errors() noexcept { return errors_; }
  [[noreturn]] void RaiseEngineError(std::uint16_t code, TErrorContext context = {});
  // Translates the calling thread's last system error and keeps it for the next raise.
  std::uint16_t RecordOsFailure();

  TFileRegistry& FileRegistry() noexcept { return fileRegistry_; }
  TCompressionHooks& CompressionHooks() noexcept { return compressionHooks_; }

 private:
  TEngineErrors errors_;
  TFileRegistry fileRegistry_{errors_};
  TCompressionHooks compressionHooks_;
  bool active_ = false;

  std::string engineSignature_;
  TMd5Digest engineSignatureDigest_{};

  std::string tableDataExtension_ = ".dat";
  std::string tableIndexExtension_ = ".idx";
  std::string tableBlobExtension_ = ".blb";
  std::string tableDataBackupExtension_ = ".dbk";
  std::string tableIndexBackupExtension_ = ".ibk";
  std::string tableBlobBackupExtension_ = ".bbk";
  std::string tableDataUpgradeExtension_ = ".dup";
  std::string tableIndexUpgradeExtension_ = ".iup";
  std::string tableBlobUpgradeExtension_ = ".bup";
  std::string tableDataTempExtension_ = ".dat";
  std::string tableIndexTempExtension_ = ".idx";
  std::string tableBlobTempExtension_ = ".blb";

  std::uint32_t maxTableDataBufferSize_ = kDefaultMaxTableDataBufferSize;
  std::uint32_t maxTableDataBufferCount_ = kDefaultMaxTableDataBufferCount;
  std::uint32_t maxTableIndexBufferSize_ = kDefaultMaxTableIndexBufferSize;
  std::uint32_t maxTableIndexBufferCount_ = kDefaultMaxTableIndexBufferCount;
  std::uint32_t maxTableBlobBufferSize_ = kDefaultMaxTableBlobBufferSize;
  std::uint32_t maxTableBlobBufferCount_ = kDefaultMaxTableBlobBufferCount;

  bool largeFileSupport_ = false;
  std::uint64_t maxTableDataSize_ = 0;
  std::uint32_t maxRecordCount_ = 0;
};

}  // namespace kura
