#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/common/md5.h"
#include "engine/storage/files/compression_hooks.h"
#include "engine/storage/files/file_registry.h"
#include "engine/storage/locks/lock_regions.h"
#include "engine/storage/locks/lock_retry.h"
#include "engine/storage/services/crypto_hooks.h"
#include "platform/text/format_settings.h"
#include "platform/text/locales.h"

namespace kura {

// What every table operation reads from the engine: the configuration, the registry of open
// files (with the in-memory database), the cipher and compression steps, the locale services
// and the raising of engine errors. The engine object (TDataEngine) adds its sessions.
//
// Configuration may change only while the engine is inactive; a different value while it is
// active raises the database error "Cannot perform this operation when the engine is
// active", the same value is ignored. Sessions exist only while the engine is active, so
// operations read the configuration without locking.
class TEngineServices {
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
  // The largest TableFilterIndexThreshhold (a percentage).
  static constexpr std::uint8_t kMaxTableFilterIndexThreshhold = 100;

  TEngineServices();
  virtual ~TEngineServices() = default;
  TEngineServices(const TEngineServices&) = delete;
  TEngineServices& operator=(const TEngineServices&) = delete;

  bool Active() const noexcept { return active_.load(); }

  // The text whose MD5 digest marks every file the engine writes.
  const std::string& EngineSignature() const noexcept { return engineSignature_; }
  void SetEngineSignature(std::string_view signature);
  const TMd5Digest& EngineSignatureDigest() const noexcept { return engineSignatureDigest_; }

  const std::string& TableDataExtension() const noexcept { return tableDataExtension_; }
  void SetTableDataExtension(std::string_view extension) { ChangeSetting(tableDataExtension_, extension); }
  const std::string& TableIndexExtension() const noexcept { return tableIndexExtension_; }
  void SetTableIndexExtension(std::string_view extension) { ChangeSetting(tableIndexExtension_, extension); }
  const std::string& TableBlobExtension() const noexcept { return tableBlobExtension_; }
  void SetTableBlobExtension(std::string_view extension) { ChangeSetting(tableBlobExtension_, extension); }

  // Extensions of a table's backup files.
  const std::string& TableDataBackupExtension() const noexcept { return tableDataBackupExtension_; }
  void SetTableDataBackupExtension(std::string_view extension) { ChangeSetting(tableDataBackupExtension_, extension); }
  const std::string& TableIndexBackupExtension() const noexcept { return tableIndexBackupExtension_; }
  void SetTableIndexBackupExtension(std::string_view extension) {
    ChangeSetting(tableIndexBackupExtension_, extension);
  }
  const std::string& TableBlobBackupExtension() const noexcept { return tableBlobBackupExtension_; }
  void SetTableBlobBackupExtension(std::string_view extension) { ChangeSetting(tableBlobBackupExtension_, extension); }

  // Extensions used while a table is upgraded.
  const std::string& TableDataUpgradeExtension() const noexcept { return tableDataUpgradeExtension_; }
  void SetTableDataUpgradeExtension(std::string_view extension) {
    ChangeSetting(tableDataUpgradeExtension_, extension);
  }
  const std::string& TableIndexUpgradeExtension() const noexcept { return tableIndexUpgradeExtension_; }
  void SetTableIndexUpgradeExtension(std::string_view extension) {
    ChangeSetting(tableIndexUpgradeExtension_, extension);
  }
  const std::string& TableBlobUpgradeExtension() const noexcept { return tableBlobUpgradeExtension_; }
  void SetTableBlobUpgradeExtension(std::string_view extension) {
    ChangeSetting(tableBlobUpgradeExtension_, extension);
  }

  // Extensions of temporary tables.
  const std::string& TableDataTempExtension() const noexcept { return tableDataTempExtension_; }
  void SetTableDataTempExtension(std::string_view extension) { ChangeSetting(tableDataTempExtension_, extension); }
  const std::string& TableIndexTempExtension() const noexcept { return tableIndexTempExtension_; }
  void SetTableIndexTempExtension(std::string_view extension) { ChangeSetting(tableIndexTempExtension_, extension); }
  const std::string& TableBlobTempExtension() const noexcept { return tableBlobTempExtension_; }
  void SetTableBlobTempExtension(std::string_view extension) { ChangeSetting(tableBlobTempExtension_, extension); }

  // Temporary tables (canned query results) go into the query's database instead of the
  // session's private directory.
  bool CreateTempTablesInDatabase() const noexcept { return createTempTablesInDatabase_; }
  void SetCreateTempTablesInDatabase(bool enabled) { ChangeSetting(createTempTablesInDatabase_, enabled); }

  // The lock file of each database directory.
  const std::string& LockFileName() const noexcept { return lockFileName_; }
  void SetLockFileName(std::string_view name) { ChangeSetting(lockFileName_, name); }

  std::uint32_t MaxTableDataBufferSize() const noexcept { return maxTableDataBufferSize_; }
  void SetMaxTableDataBufferSize(std::uint32_t size) { ChangeSetting(maxTableDataBufferSize_, size); }
  std::uint32_t MaxTableDataBufferCount() const noexcept { return maxTableDataBufferCount_; }
  void SetMaxTableDataBufferCount(std::uint32_t count) { ChangeSetting(maxTableDataBufferCount_, count); }
  std::uint32_t MaxTableIndexBufferSize() const noexcept { return maxTableIndexBufferSize_; }
  void SetMaxTableIndexBufferSize(std::uint32_t size) { ChangeSetting(maxTableIndexBufferSize_, size); }
  std::uint32_t MaxTableIndexBufferCount() const noexcept { return maxTableIndexBufferCount_; }
  void SetMaxTableIndexBufferCount(std::uint32_t count) { ChangeSetting(maxTableIndexBufferCount_, count); }
  std::uint32_t MaxTableBlobBufferSize() const noexcept { return maxTableBlobBufferSize_; }
  void SetMaxTableBlobBufferSize(std::uint32_t size) { ChangeSetting(maxTableBlobBufferSize_, size); }
  std::uint32_t MaxTableBlobBufferCount() const noexcept { return maxTableBlobBufferCount_; }
  void SetMaxTableBlobBufferCount(std::uint32_t count) { ChangeSetting(maxTableBlobBufferCount_, count); }

  // The percentage used by filter optimisation; values above 100 are ignored.
  std::uint8_t TableFilterIndexThreshhold() const noexcept { return tableFilterIndexThreshhold_; }
  void SetTableFilterIndexThreshhold(std::uint8_t percent);

  // Waits (milliseconds) and retries of the table read, write and transaction locks.
  std::uint16_t TableReadLockWaitTime() const noexcept { return tableReadLockWaitTime_; }
  void SetTableReadLockWaitTime(std::uint16_t milliseconds) { ChangeSetting(tableReadLockWaitTime_, milliseconds); }
  std::uint16_t TableReadLockRetryCount() const noexcept { return tableReadLockRetryCount_; }
  void SetTableReadLockRetryCount(std::uint16_t count) { ChangeSetting(tableReadLockRetryCount_, count); }
  std::uint16_t TableWriteLockWaitTime() const noexcept { return tableWriteLockWaitTime_; }
  void SetTableWriteLockWaitTime(std::uint16_t milliseconds) { ChangeSetting(tableWriteLockWaitTime_, milliseconds); }
  std::uint16_t TableWriteLockRetryCount() const noexcept { return tableWriteLockRetryCount_; }
  void SetTableWriteLockRetryCount(std::uint16_t count) { ChangeSetting(tableWriteLockRetryCount_, count); }
  std::uint16_t TableTransLockWaitTime() const noexcept { return tableTransLockWaitTime_; }
  void SetTableTransLockWaitTime(std::uint16_t milliseconds) { ChangeSetting(tableTransLockWaitTime_, milliseconds); }
  std::uint16_t TableTransLockRetryCount() const noexcept { return tableTransLockRetryCount_; }
  void SetTableTransLockRetryCount(std::uint16_t count) { ChangeSetting(tableTransLockRetryCount_, count); }
  // The timings above as a directory's lock file uses them (directory locks: 3 ms, 32768).
  TEngineLockSettings TableLockSettings() const noexcept;

  // Filter scans divide their record count by it; 0 is ignored.
  std::uint16_t TableMaxReadLockCount() const noexcept { return tableMaxReadLockCount_; }
  void SetTableMaxReadLockCount(std::uint16_t count);

  // Chooses the size limits and the lock base at activation.
  bool LargeFileSupport() const noexcept { return largeFileSupport_; }
  void SetLargeFileSupport(bool enabled) { ChangeSetting(largeFileSupport_, enabled); }
  // The largest size of a table file, the most record slots of a table and the lock
  // offsets, as fixed at the last activation (without large-file support before the first).
  std::uint64_t MaxTableDataSize() const noexcept { return maxTableDataSize_; }
  std::uint32_t MaxRecordCount() const noexcept { return maxRecordCount_; }
  const TLockRegions& LockRegions() const noexcept { return lockRegions_; }

  // Locale services: 0 "ANSI Standard" first, then the installed locales by name.
  const std::vector<platform::TLocaleEntry>& ListLocales() const { return platform::ListLocales(); }
  const platform::TLocaleEntry* FindLocale(std::uint32_t localeId) const { return platform::FindLocale(localeId); }
  const platform::TLocaleEntry* FindLocale(std::string_view name) const { return platform::FindLocale(name); }
  bool LocaleInstalled(std::uint32_t localeId) const { return platform::LocaleInstalled(localeId); }
  // The number and date formats of a locale (locale 0: the engine's fixed settings);
  // 15878 for a locale that is not installed.
  const platform::TFormatSettings& FormatSettings(std::uint32_t localeId);

  // The cipher steps (Blowfish built in); an empty hook restores the built-in step.
  void SetCryptoInitHook(TCryptoInitHook hook);
  void SetEncipherBlockHook(TCipherBlockHook hook);
  void SetDecipherBlockHook(TCipherBlockHook hook);
  void SetCryptoResetHook(TCryptoResetHook hook);
  const TCryptoHooks& CryptoHooks() const noexcept { return cryptoHooks_; }
  // A cipher context from key bytes (1 to 56; tables use the MD5 digest of the password).
  TCipherContext InitCipher(std::span<const std::uint8_t> key) const { return cryptoHooks_.InitCipher(key); }
  // CBC from a zero vector over the buffer's whole blocks, in place; a shorter tail stays plain.
  void EncipherBuffer(TCipherContext& context, std::span<std::uint8_t> buffer) const {
    cryptoHooks_.EncipherBuffer(context, buffer);
  }
  void DecipherBuffer(TCipherContext& context, std::span<std::uint8_t> buffer) const {
    cryptoHooks_.DecipherBuffer(context, buffer);
  }

  // The compression steps (zlib built in); an empty hook restores the built-in step.
  void SetCompressHook(TCompressHook hook);
  void SetDecompressHook(TDecompressHook hook);
  const TCompressionHooks& CompressionHooks() const noexcept { return compressionHooks_; }
  // 15001 when compressing fails (also for a level outside 1-9).
  std::vector<std::uint8_t> CompressBuffer(std::span<const std::uint8_t> source, int level);
  // 15002 when uncompressing fails or the result would exceed `maxSize` bytes.
  std::vector<std::uint8_t> DecompressBuffer(std::span<const std::uint8_t> source, std::size_t maxSize);

  TEngineErrors& Errors() noexcept { return errors_; }
  [[noreturn]] void RaiseEngineError(std::uint16_t code, TErrorContext context = {});
  // Translates the calling thread's last system error and keeps it for the next raise.
  std::uint16_t RecordOsFailure();

  TFileRegistry& FileRegistry() noexcept { return fileRegistry_; }

 protected:
  // Fixes the size limits and the lock base from the large-file support setting and marks
  // the engine active; nothing happens when it is active. The caller serialises activation.
  void MarkActive();
  void MarkInactive() noexcept { active_ = false; }
  // Deletes the in-memory files that are not open; the in-memory database ends with the engine.
  void DeleteMemoryFiles();

 private:
  // Raises the engine-active database error while the engine is active.
  void RequireInactive() const;
  template <typename TSetting, typename TValue>
  void ChangeSetting(TSetting& setting, const TValue& value) {
    if (setting == value) return;
    RequireInactive();
    setting = value;
  }

  TEngineErrors errors_;
  TFileRegistry fileRegistry_{errors_};
  TCompressionHooks compressionHooks_;
  TCryptoHooks cryptoHooks_;
  // Written while activation is serialised; read anywhere.
  std::atomic<bool> active_ = false;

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
  bool createTempTablesInDatabase_ = false;
  std::string lockFileName_ = "kura.lck";

  std::uint32_t maxTableDataBufferSize_ = kDefaultMaxTableDataBufferSize;
  std::uint32_t maxTableDataBufferCount_ = kDefaultMaxTableDataBufferCount;
  std::uint32_t maxTableIndexBufferSize_ = kDefaultMaxTableIndexBufferSize;
  std::uint32_t maxTableIndexBufferCount_ = kDefaultMaxTableIndexBufferCount;
  std::uint32_t maxTableBlobBufferSize_ = kDefaultMaxTableBlobBufferSize;
  std::uint32_t maxTableBlobBufferCount_ = kDefaultMaxTableBlobBufferCount;

  std::uint8_t tableFilterIndexThreshhold_ = 1;
  std::uint16_t tableReadLockWaitTime_ = 3;
  std::uint16_t tableReadLockRetryCount_ = 32768;
  std::uint16_t tableWriteLockWaitTime_ = 3;
  std::uint16_t tableWriteLockRetryCount_ = 32768;
  std::uint16_t tableTransLockWaitTime_ = 3;
  std::uint16_t tableTransLockRetryCount_ = 32768;
  std::uint16_t tableMaxReadLockCount_ = 100;

  bool largeFileSupport_ = false;
  std::uint64_t maxTableDataSize_ = 0;
  std::uint32_t maxRecordCount_ = 0;
  TLockRegions lockRegions_{false};
};

}  // namespace kura
