#pragma once

#include <functional>
#include <utility>

#include "engine/storage/locks/data_directory_locks.h"
#include "engine/storage/locks/data_table_locks.h"

namespace kura {

// Holds a lock until Release() or the end of the scope, so that every path gives it back.
// Release() raises the unlock's error; the destructor, which runs when an error is already
// on its way, ignores it.
class TLockScope {
 public:
  TLockScope() = default;
  // `unlock` gives the lock back; an empty one means nothing was taken.
  explicit TLockScope(std::function<void()> unlock) noexcept : unlock_(std::move(unlock)) {}
  TLockScope(TLockScope&& other) noexcept : unlock_(std::exchange(other.unlock_, {})) {}
  TLockScope& operator=(TLockScope&& other) noexcept;
  ~TLockScope();

  bool Holds() const noexcept { return static_cast<bool>(unlock_); }
  void Release();

 private:
  void ReleaseQuietly() noexcept;

  std::function<void()> unlock_;
};

// Each takes its lock as the named call does (raising its error) and holds it for the scope;
// a lock the object already held is left alone and not released by the scope.
TLockScope DirectoryReadLockScope(TDataDirectoryLocks& directory);
TLockScope DirectoryWriteLockScope(TDataDirectoryLocks& directory);
TLockScope TableReadLockScope(TDataTableLocks& table);
TLockScope TableWriteLockScope(TDataTableLocks& table, bool withTransactionByte);

}  // namespace kura
