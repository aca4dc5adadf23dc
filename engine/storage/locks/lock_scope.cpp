/*
 * Gives TLockScope its move, release and destructor behaviour and builds scopes for the directory
 * and table locks, each holding an unlock callback only when the call took a new lock.
 */
#include "engine/storage/locks/lock_scope.h"

#include <utility>

#include "engine/common/kura_engine_error.h"

namespace kura {

TLockScope& TLockScope::operator=(TLockScope&& other) noexcept {
  if (this != &other) {
    // The lock this scope held is given back before it takes over the other's, which is left
    // empty.
    ReleaseQuietly();
    unlock_ = std::exchange(other.unlock_, {});
  }
  return *this;
}

TLockScope::~TLockScope() {
  ReleaseQuietly();
}

void TLockScope::Release() {
  // The callback is removed before it runs, so a throwing unlock is never tried again by the
  // destructor.
  if (const auto unlock = std::exchange(unlock_, {})) unlock();
}

void TLockScope::ReleaseQuietly() noexcept {
  try {
    Release();
  } catch (const EKuraEngineError&) {
    // The lock stays recorded as held; closing the lock file gives it back.
  }
}

TLockScope DirectoryReadLockScope(TDataDirectoryLocks& directory) {
  // A false return means the lock was already held, so the scope stays empty and does not release
  // it.
  if (!directory.DirectoryReadLock()) return {};
  return TLockScope([&directory] { directory.DirectoryReadUnlock(); });
}

TLockScope DirectoryWriteLockScope(TDataDirectoryLocks& directory) {
  if (!directory.DirectoryWriteLock()) return {};
  return TLockScope([&directory] { directory.DirectoryWriteUnlock(); });
}

TLockScope TableReadLockScope(TDataTableLocks& table) {
  if (!table.ReadLock()) return {};
  return TLockScope([&table] { table.ReadUnlock(); });
}

TLockScope TableWriteLockScope(TDataTableLocks& table, bool withTransactionByte) {
  if (!table.WriteLock(withTransactionByte)) return {};
  return TLockScope([&table, withTransactionByte] { table.WriteUnlock(withTransactionByte); });
}

}  // namespace kura
