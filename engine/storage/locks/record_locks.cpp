/*
 * Takes and tracks the byte-range locks one session holds in a table's data file: one byte per
 * record, a table-lock range, and one byte per semaphore. Each lock is retried under the session's
 * current rule. Record and table locks take the lock-file read lock only long enough to run the
 * change check. Inside a transaction, unlocks only move a record into deferredRecords_ or set
 * tableUnlockDeferred_, and EndTransaction releases the bytes. Destruction calls ReleaseAll.
 */
#include "engine/storage/locks/record_locks.h"

#include <utility>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/locks/lock_scope.h"

namespace kura {

TRecordLocks::TRecordLocks(TEngineFile& dataFile, const TLockRegions& regions, const TSessionLockSettings& session,
                           TDataTableLocks* tableLocks, TChangeCheck reloadIfChanged)
    : dataFile_(dataFile),
      regions_(regions),
      session_(session),
      tableLocks_(tableLocks),
      reloadIfChanged_(std::move(reloadIfChanged)) {}

TRecordLocks::~TRecordLocks() {
  ReleaseAll();
}

bool TRecordLocks::TryByte(const TLockRange& range) {
  return dataFile_.LockRange(true, range.length, range.offset);
}

bool TRecordLocks::ReleaseByte(const TLockRange& range) {
  return dataFile_.UnlockRange(true, range.length, range.offset);
}

bool TRecordLocks::ReadLockWithChangeCheck(TLockScope& readLock) {
  // Without a lock-file slot there is no read lock and no check is made, so callers see
  // "unchanged".
  if (tableLocks_ == nullptr) return false;
  readLock = TableReadLockScope(*tableLocks_);
  // reloadIfChanged_ runs only when the scope holds the lock; if not, the answer is false and no
  // check is made.
  return readLock.Holds() && reloadIfChanged_();
}

bool TRecordLocks::LockRecord(std::int32_t record) {
  // Under the table lock, including while its release is deferred, every record is already
  // covered. Nothing is locked or recorded here, and UnlockRecord returns early to match.
  if (TableBytesHeld()) return false;
  if (record < 1 || record > regions_.MaxRecordCount() || heldRecords_.contains(record)) {
    dataFile_.RaiseFileError(kErrLockRecord);
  }
  // Its byte is still held: the record is locked again at once.
  if (deferredRecords_.extract(record)) {
    heldRecords_.insert(record);
    return false;
  }
  bool changed = false;
  TLockScope readLock;
  const TLockRange byte = regions_.RecordByte(record);
  // Each attempt first renews the read lock and the change check, so a change made while this call
  // waited is seen. changed is ORed across attempts, so a single true answer is kept.
  const bool locked = RetryLock(session_.lock, [&] {
    // When strictChangeDetection is set, no read lock is taken and no check is made here, so the
    // result stays false.
    if (!session_.strictChangeDetection) changed = ReadLockWithChangeCheck(readLock) || changed;
    if (TryByte(byte)) return true;
    // Other users need the read lock to change the table while this one waits.
    readLock.Release();
    return false;
  });
  if (!locked) dataFile_.RaiseFileError(kErrLockRecord);
  // If releasing the read lock throws, the record byte just taken is released before rethrowing,
  // and the record is never added to heldRecords_.
  try {
    readLock.Release();
  } catch (...) {
    ReleaseByte(byte);
    throw;
  }
  heldRecords_.insert(record);
  return changed;
}

void TRecordLocks::UnlockRecord(std::int32_t record) {
  if (!heldRecords_.contains(record)) {
    // LockRecord did nothing while the table lock was held, so neither does this.
    if (TableBytesHeld()) return;
    dataFile_.RaiseFileError(kErrUnlockTable);
  }
  // The byte stays locked, so other sessions are still refused until EndTransaction, while
  // RecordLocked already reports false.
  if (inTransaction_) {
    deferredRecords_.insert(record);
  } else if (!ReleaseByte(regions_.RecordByte(record))) {
    dataFile_.RaiseFileError(kErrUnlockTable);
  }
  heldRecords_.erase(record);
}

void TRecordLocks::UnlockAllRecords() {
  while (!heldRecords_.empty()) UnlockRecord(*heldRecords_.begin());
}

bool TRecordLocks::LockTable() {
  // Locking again while the unlock is deferred cancels the deferral. The bytes never left, so no
  // check is made and false is returned.
  if (TableBytesHeld() && tableUnlockDeferred_) {
    tableUnlockDeferred_ = false;
    return false;
  }
  // Deferred records count too, because their bytes are still held.
  if (TableBytesHeld() || !heldRecords_.empty() || !deferredRecords_.empty()) {
    dataFile_.RaiseFileError(kErrLockTable);
  }
  const TLockRange bytes = regions_.TableLock();
  // The range is taken first and the check is made afterwards. If the check throws, the range is
  // released before rethrowing.
  if (!RetryLock(session_.lock, [&] { return TryByte(bytes); })) dataFile_.RaiseFileError(kErrLockTable);
  bool changed = false;
  try {
    TLockScope readLock;
    changed = ReadLockWithChangeCheck(readLock);
    readLock.Release();
  } catch (...) {
    ReleaseByte(bytes);
    throw;
  }
  tableLocked_ = true;
  return changed;
}

void TRecordLocks::UnlockTable() {
  if (!TableLocked()) dataFile_.RaiseFileError(kErrUnlockTable);
  if (inTransaction_) {
    // TableLocked now reports false, but other sessions stay refused until EndTransaction releases
    // the range.
    tableUnlockDeferred_ = true;
    return;
  }
  if (!ReleaseTableBytes()) dataFile_.RaiseFileError(kErrUnlockTable);
}

bool TRecordLocks::ReleaseTableBytes() {
  // Both flags are cleared only after a successful release, so after a failure the table still
  // counts as locked.
  if (!ReleaseByte(regions_.TableLock())) return false;
  tableLocked_ = false;
  tableUnlockDeferred_ = false;
  return true;
}

bool TRecordLocks::LockSemaphore(std::int32_t semaphore) {
  if (semaphore < 1 || semaphore > TLockRegions::kMaxSemaphore) return false;
  if (semaphores_.contains(semaphore)) return true;
  const TLockRange byte = regions_.SemaphoreByte(semaphore);
  if (!RetryLock(session_.lock, [&] { return TryByte(byte); })) return false;
  semaphores_.insert(semaphore);
  return true;
}

bool TRecordLocks::UnlockSemaphore(std::int32_t semaphore) {
  if (!semaphores_.contains(semaphore) || !ReleaseByte(regions_.SemaphoreByte(semaphore))) return false;
  semaphores_.erase(semaphore);
  return true;
}

bool TRecordLocks::ReleaseRecords(std::set<std::int32_t>& records) {
  bool released = true;
  // ReleaseByte comes first in the &&, so every record is tried even after a failure.
  for (const std::int32_t record : records) released = ReleaseByte(regions_.RecordByte(record)) && released;
  records.clear();
  return released;
}

void TRecordLocks::EndTransaction() {
  inTransaction_ = false;
  // All three groups are released even if one fails, and the error is raised once at the end.
  bool released = ReleaseRecords(deferredRecords_);
  released = ReleaseRecords(heldRecords_) && released;
  if (tableUnlockDeferred_) released = ReleaseTableBytes() && released;
  if (!released) dataFile_.RaiseFileError(kErrUnlockTable);
}

// Results are ignored, and the flags are cleared even when a release fails.
void TRecordLocks::ReleaseAll() noexcept {
  inTransaction_ = false;
  ReleaseRecords(deferredRecords_);
  ReleaseRecords(heldRecords_);
  if (tableLocked_) ReleaseTableBytes();
  tableLocked_ = false;
  tableUnlockDeferred_ = false;
  for (const std::int32_t semaphore : semaphores_) ReleaseByte(regions_.SemaphoreByte(semaphore));
  semaphores_.clear();
}

}  // namespace kura
