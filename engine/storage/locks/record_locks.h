#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "engine/storage/files/engine_file.h"
#include "engine/storage/locks/data_table_locks.h"
#include "engine/storage/locks/lock_regions.h"
#include "engine/storage/locks/lock_retry.h"

namespace kura {

class TLockScope;

// Re-reads the table's headers and reports whether another user changed the table.
using TChangeCheck = std::function<bool()>;

// The locks one table object (one session) holds in the table's data file: record locks,
// the table lock on every record at once, and application semaphores 1-1024. Inside a
// transaction, record and table unlocks are deferred to its end. Failures raise the lock's
// error naming the table (the data file's name); everything is released at destruction.
class TRecordLocks {
 public:
  // `tableLocks` is the table's lock-file slot, absent for an exclusive table; while the
  // table read lock is held for a record or table lock, `reloadIfChanged` makes the check.
  // `session` is read at every lock, so it follows the session's current settings.
  TRecordLocks(TEngineFile& dataFile, const TLockRegions& regions, const TSessionLockSettings& session,
               TDataTableLocks* tableLocks, TChangeCheck reloadIfChanged);
  ~TRecordLocks();
  TRecordLocks(const TRecordLocks&) = delete;
  TRecordLocks& operator=(const TRecordLocks&) = delete;

  // Locks record n (1 ... the largest record count); returns whether the table changed
  // meanwhile. Nothing happens while the table lock is held. 10258 for record 0, a record
  // already locked, or when the record stays refused. Relocking a record whose unlock was
  // deferred in this transaction takes it back.
  bool LockRecord(std::int32_t record);
  // 10242 for a record not locked or a failing unlock; deferred inside a transaction.
  void UnlockRecord(std::int32_t record);
  void UnlockAllRecords();
  bool RecordLocked(std::int32_t record) const { return heldRecords_.contains(record); }

  // Locks every record at once; returns whether the table changed. 10241 when the table is
  // already locked or any record lock is held, or when the lock stays refused.
  bool LockTable();
  // 10242 without the table lock or for a failing unlock; deferred inside a transaction.
  void UnlockTable();
  bool TableLocked() const noexcept { return tableLocked_ && !tableUnlockDeferred_; }

  // False for numbers outside 1-1024 or when the semaphore stays refused; never raises.
  bool LockSemaphore(std::int32_t semaphore);
  // False when the semaphore is not held or the unlock fails.
  bool UnlockSemaphore(std::int32_t semaphore);
  bool SemaphoreLocked(std::int32_t semaphore) const { return semaphores_.contains(semaphore); }

  void StartTransaction() noexcept { inTransaction_ = true; }
  // Releases every deferred and held record lock and a deferred table lock (10242 when one
  // fails to unlock, after releasing the others).
  void EndTransaction();
  bool InTransaction() const noexcept { return inTransaction_; }

  // Releases everything, semaphores included, ignoring failures (the table is closing).
  void ReleaseAll() noexcept;

 private:
  // The table lock's bytes are held, also when their release is deferred.
  bool TableBytesHeld() const noexcept { return tableLocked_; }
  bool TryByte(const TLockRange& range);
  bool ReleaseByte(const TLockRange& range);
  // Takes the table read lock into `readLock` (unless one is held) and, when it was newly
  // taken, returns the change check's answer.
  bool ReadLockWithChangeCheck(TLockScope& readLock);
  // Releases every record of `records` and empties it; false when an unlock failed.
  bool ReleaseRecords(std::set<std::int32_t>& records);
  bool ReleaseTableBytes();

  TEngineFile& dataFile_;
  TLockRegions regions_;
  const TSessionLockSettings& session_;
  TDataTableLocks* tableLocks_;
  TChangeCheck reloadIfChanged_;
  // Few records are locked at a time, at any number up to the largest record count.
  std::set<std::int32_t> heldRecords_;
  std::set<std::int32_t> deferredRecords_;
  std::set<std::int32_t> semaphores_;
  bool tableLocked_ = false;
  bool tableUnlockDeferred_ = false;
  bool inTransaction_ = false;
};

}  // namespace kura
