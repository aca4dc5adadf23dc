#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/locks/lock_regions.h"

namespace kura {

class TDataDirectoryLocks;

// One table's entry in its directory's lock file: slot k, with the table's transaction
// byte and table region, and the locks this user holds on them. Made and owned by the
// TDataDirectoryLocks; the table that uses the slot keeps a reference. Failures raise the
// lock's error naming the table (and the database).
class TDataTableLocks {
 public:
  // Bits of HeldLocks().
  static constexpr std::uint8_t kReadLock = 1;
  static constexpr std::uint8_t kWriteLock = 2;
  static constexpr std::uint8_t kTransLock = 4;

  TDataTableLocks(TDataDirectoryLocks& directory, std::int32_t slot, std::string name);
  TDataTableLocks(const TDataTableLocks&) = delete;
  TDataTableLocks& operator=(const TDataTableLocks&) = delete;

  std::int32_t Slot() const noexcept { return slot_; }
  const std::string& Name() const noexcept { return name_; }
  // The locks held; the transaction bit is also set while the directory holds every
  // transaction byte.
  std::uint8_t HeldLocks() const noexcept;
  bool ReadLocked() const noexcept { return (HeldLocks() & kReadLock) != 0; }
  bool WriteLocked() const noexcept { return (HeldLocks() & kWriteLock) != 0; }
  bool TransLocked() const noexcept { return (HeldLocks() & kTransLock) != 0; }
  // The byte r of the region held by the read lock; 0 without one.
  std::int32_t ReadByte() const noexcept { return readByte_; }

  // Takes one random byte of the table region (10225) and returns true; takes nothing and
  // returns false when the table already holds its read, write or transaction lock.
  bool ReadLock();
  // Releases the read lock (10226); nothing happens without one.
  void ReadUnlock();
  // Takes the whole table region (10227) and returns true; false when already write-locked.
  // With `withTransactionByte` and no transaction lock, the table's transaction byte is taken
  // first, so writers wait for a running transaction; it is given back if the region fails.
  // A table holding its own read lock cannot take its write lock: release that first.
  bool WriteLock(bool withTransactionByte);
  // Releases the region and, when asked, the transaction byte WriteLock took (10228).
  // Nothing happens without the write lock.
  void WriteUnlock(bool withTransactionByte);
  // The table's own transaction byte, for a transaction restricted to some tables (10229);
  // nothing happens when the table is already transaction-locked.
  void TransLock();
  // Releases the byte TransLock took (10230).
  void TransUnlock();

 private:
  friend class TDataDirectoryLocks;

  // Gives back everything held, ignoring failures (the lock file is closing).
  void ReleaseAll() noexcept;
  [[noreturn]] void RaiseTableError(std::uint16_t code) const;

  TDataDirectoryLocks& directory_;
  std::int32_t slot_;
  std::string name_;
  std::uint8_t held_ = 0;
  std::int32_t readByte_ = 0;
  // The transaction byte taken by WriteLock (not by TransLock).
  bool writeTransByte_ = false;
};

}  // namespace kura
