/*
 * Takes and gives back one table's locks in the directory's lock file: each lock is a byte range
 * that TLockRegions computes from the table's slot, tried through the owning directory with
 * RetryLock. held_ records the read, write and transaction bits this object took. readByte_
 * remembers which region byte the read lock used, so the unlock releases that same byte.
 * writeTransByte_ marks a transaction byte taken by WriteLock, so TransLock can adopt it. A
 * refused lock or a failed release ends in RaiseTableError, which does not return.
 */
#include "engine/storage/locks/data_table_locks.h"

#include <utility>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/locks/data_directory_locks.h"

namespace kura {

TDataTableLocks::TDataTableLocks(TDataDirectoryLocks& directory, std::int32_t slot, std::string name)
    : directory_(directory), slot_(slot), name_(std::move(name)) {}

std::uint8_t TDataTableLocks::HeldLocks() const noexcept {
  // The directory's all-transactions lock sets the transaction bit here but not in held_, so the
  // unlock calls and ReleaseAll never give back those bytes.
  return static_cast<std::uint8_t>(held_ | (directory_.AllTransactionsLocked() ? kTransLock : 0));
}

void TDataTableLocks::RaiseTableError(std::uint16_t code) const {
  directory_.errors_.RaiseEngineError(code, {.database = directory_.DatabaseName(), .table = name_});
}

bool TDataTableLocks::ReadLock() {
  // Any held bit blocks a read lock, the write lock included, whose region already covers every
  // read byte.
  if (HeldLocks() != 0) return false;
  const TLockRegions& regions = directory_.Regions();
  std::int32_t byte = 0;
  const bool locked = RetryLock(directory_.Settings().tableRead, [&] {
    // Each retry draws a fresh byte. With slot 1 and r = 7 the range is the one byte at
    // TableRegion(1).offset + 6.
    byte = directory_.readBytes_.Next();
    return directory_.TryRange(regions.TableReadByte(slot_, byte));
  });
  if (!locked) RaiseTableError(kErrReadLockTable);
  // Reached only on success, since RaiseTableError does not return.
  readByte_ = byte;
  held_ |= kReadLock;
  return true;
}

void TDataTableLocks::ReadUnlock() {
  if ((held_ & kReadLock) == 0) return;
  if (!directory_.ReleaseRange(directory_.Regions().TableReadByte(slot_, readByte_))) {
    RaiseTableError(kErrReadUnlockTable);
  }
  readByte_ = 0;
  held_ &= static_cast<std::uint8_t>(~kReadLock);
}

bool TDataTableLocks::WriteLock(bool withTransactionByte) {
  if (WriteLocked()) return false;
  const TLockRegions& regions = directory_.Regions();
  const TLockRetryRule& rule = directory_.Settings().tableWrite;
  const bool takeTransByte = withTransactionByte && !TransLocked();
  if (takeTransByte && !RetryLock(rule, [&] { return directory_.TryRange(regions.TransactionByte(slot_)); })) {
    RaiseTableError(kErrWriteLockTable);
  }
  if (!RetryLock(rule, [&] { return directory_.TryRange(regions.TableRegion(slot_)); })) {
    // Gives back the transaction byte taken just above, so a failed write lock leaves nothing
    // held.
    if (takeTransByte) directory_.ReleaseRange(regions.TransactionByte(slot_));
    RaiseTableError(kErrWriteLockTable);
  }
  writeTransByte_ = takeTransByte;
  held_ |= kWriteLock;
  return true;
}

void TDataTableLocks::WriteUnlock(bool withTransactionByte) {
  if ((held_ & kWriteLock) == 0) return;
  const TLockRegions& regions = directory_.Regions();
  if (!directory_.ReleaseRange(regions.TableRegion(slot_))) RaiseTableError(kErrWriteUnlockTable);
  // The write bit is cleared before the transaction byte is released, so a failure there still
  // leaves the region recorded as free. exchange clears writeTransByte_ even when that release
  // fails.
  held_ &= static_cast<std::uint8_t>(~kWriteLock);
  if (withTransactionByte && std::exchange(writeTransByte_, false) &&
      !directory_.ReleaseRange(regions.TransactionByte(slot_))) {
    RaiseTableError(kErrWriteUnlockTable);
  }
}

void TDataTableLocks::TransLock() {
  if (TransLocked()) return;
  // A write lock's transaction byte becomes the transaction's; WriteUnlock leaves it.
  if (std::exchange(writeTransByte_, false)) {
    held_ |= kTransLock;
    return;
  }
  const TLockRange byte = directory_.Regions().TransactionByte(slot_);
  if (!RetryLock(directory_.Settings().tableTrans, [&] { return directory_.TryRange(byte); })) {
    RaiseTableError(kErrTransactionLock);
  }
  held_ |= kTransLock;
}

void TDataTableLocks::TransUnlock() {
  if ((held_ & kTransLock) == 0) return;
  if (!directory_.ReleaseRange(directory_.Regions().TransactionByte(slot_))) RaiseTableError(kErrTransactionUnlock);
  held_ &= static_cast<std::uint8_t>(~kTransLock);
}

void TDataTableLocks::ReleaseAll() noexcept {
  const TLockRegions& regions = directory_.Regions();
  if ((held_ & kReadLock) != 0) directory_.ReleaseRange(regions.TableReadByte(slot_, readByte_));
  if ((held_ & kWriteLock) != 0) directory_.ReleaseRange(regions.TableRegion(slot_));
  // A transaction byte that WriteLock kept without a transaction lock is released here too.
  if ((held_ & kTransLock) != 0 || writeTransByte_) directory_.ReleaseRange(regions.TransactionByte(slot_));
  held_ = 0;
  readByte_ = 0;
  writeTransByte_ = false;
}

}  // namespace kura
