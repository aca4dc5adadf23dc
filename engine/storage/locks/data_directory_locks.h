#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/files/compression_hooks.h"
#include "engine/storage/files/engine_file.h"
#include "engine/storage/files/file_registry.h"
#include "engine/storage/locks/data_table_locks.h"
#include "engine/storage/locks/lock_regions.h"
#include "engine/storage/locks/lock_retry.h"

namespace kura {

// The names (without extension) of the tables now present in a directory.
using TTableNamesSupplier = std::function<std::vector<std::string>()>;

// One user's (session's) view of a database directory's lock file: the table list that
// gives every table its slot, and the directory, table and transaction locks taken on the
// file's lock regions. Each session of a process has its own object; the file underneath is
// shared, and a byte held by one session is refused to another as to another process.
//
// With locking off (the lock file could not be created or opened, or may not be written)
// every lock and unlock succeeds at once without touching the file, the list is kept in
// memory only, and the directory's tables open read-only.
//
// Failures raise the lock's error naming the database. Used by one thread at a time.
class TDataDirectoryLocks {
 public:
  struct TSetup {
    // The database name that errors give.
    std::string databaseName;
    // Directory path + the engine's LockFileName ("kura.lck").
    std::string lockFilePath;
    // The "Memory" database keeps its lock file in memory.
    bool inMemory = false;
    bool largeFileSupport = false;
    TEngineLockSettings settings;
  };

  // Sleep between attempts to open an existing lock file, and how many attempts.
  static constexpr TLockRetryRule kOpenRetry{.waitTime = 100, .retryCount = 10};

  TDataDirectoryLocks(TFileRegistry& registry, TEngineErrors& errors, const TCompressionHooks& compression,
                      TSetup setup);
  // Releases every lock this object holds and closes the lock file.
  ~TDataDirectoryLocks();
  TDataDirectoryLocks(const TDataDirectoryLocks&) = delete;
  TDataDirectoryLocks& operator=(const TDataDirectoryLocks&) = delete;

  // Opens the lock file, first creating it with the tables `tablesPresent` names when it
  // does not exist, and reads its table list. A lock file that cannot be created, opened,
  // written or read does not fail the open: locking is turned off instead. Called once,
  // before anything else.
  void OpenLockFile(const TTableNamesSupplier& tablesPresent);
  // Releases every lock this object holds and closes the file; failures are ignored.
  void CloseLockFile() noexcept;

  bool LockingOff() const noexcept { return lockingOff_; }
  const std::string& DatabaseName() const noexcept { return setup_.databaseName; }
  const TLockRegions& Regions() const noexcept { return regions_; }
  const TEngineLockSettings& Settings() const noexcept { return setup_.settings; }

  // One random byte of the directory region (10221); false when this object already holds
  // the directory read or write lock.
  bool DirectoryReadLock();
  void DirectoryReadUnlock();  // 10222
  // The whole directory region (10223); false when already held.
  bool DirectoryWriteLock();
  void DirectoryWriteUnlock();  // 10224
  bool DirectoryReadLocked() const noexcept { return directoryReadByte_ != 0; }
  bool DirectoryWriteLocked() const noexcept { return directoryWriteLocked_; }

  // Reads the entries added since the cached list version. The caller holds the directory
  // read or write lock.
  void RefreshTableList();
  // Rewrites the list with the next version and flushes it to disk. The caller holds the
  // directory write lock.
  void WriteTableList();
  // The slot of `name` (compared without regard to case), appended to the list when absent
  // (9480 once all slots are taken). Takes and releases the directory write lock itself.
  TDataTableLocks& FindOrAddTable(std::string_view name);

  std::uint32_t ListVersion() const noexcept { return listVersion_; }
  std::int32_t TableCount() const noexcept { return static_cast<std::int32_t>(tables_.size()); }
  // Slots count from 1.
  TDataTableLocks& TableInSlot(std::int32_t slot) const { return *tables_.at(static_cast<std::size_t>(slot - 1)); }

  // Every transaction byte of the database at once (10229 / 10230); while held, every
  // table entry counts as transaction-locked.
  void LockAllTransactions();
  void UnlockAllTransactions();
  bool AllTransactionsLocked() const noexcept { return allTransactionsLocked_; }
  // Every table region at once, as a commit does (10229 / 10230).
  void WriteLockAllTables();
  void WriteUnlockAllTables();
  bool AllTablesWriteLocked() const noexcept { return allTablesWriteLocked_; }

 private:
  friend class TDataTableLocks;

  // Creates the lock file listing `names` under a scratch name and renames it into place, so
  // that no other user ever sees it half written. False when it was not created.
  bool CreateLockFile(const std::vector<std::string>& names);
  bool OpenShared();
  // One attempt at a range of the lock file (always succeeds with locking off).
  bool TryRange(const TLockRange& range);
  bool ReleaseRange(const TLockRange& range);
  // Takes `range` with `rule`'s retries; raises `code` naming the database when refused.
  void LockWithRetries(const TLockRetryRule& rule, const TLockRange& range, std::uint16_t code);
  // Releases `range`; raises `code` naming the database when that fails.
  void UnlockOrRaise(const TLockRange& range, std::uint16_t code);
  [[noreturn]] void RaiseDatabaseError(std::uint16_t code) const;
  // Appends `name` to the list and writes it (9480 when all slots are taken).
  TDataTableLocks& AddTable(std::string_view name);
  TDataTableLocks& AppendTable(std::string name);
  std::vector<std::string> TableNames() const;

  TEngineErrors& errors_;
  TSetup setup_;
  TLockRegions regions_;
  TEngineFile file_;
  TReadByteChooser readBytes_;
  std::vector<std::unique_ptr<TDataTableLocks>> tables_;
  // 0 until the list was read or written once.
  std::uint32_t listVersion_ = 0;
  bool lockingOff_ = false;
  std::int32_t directoryReadByte_ = 0;
  bool directoryWriteLocked_ = false;
  bool allTransactionsLocked_ = false;
  bool allTablesWriteLocked_ = false;
};

}  // namespace kura
