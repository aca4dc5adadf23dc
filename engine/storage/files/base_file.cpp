/*
 * Implements the shared, handle-based part of a file: handle ids with their own positions,
 * positioned reads and writes, seeking, and the in-process bookkeeping of byte-range locks. The
 * actual storage calls are left to the virtual methods of the disk or memory kind. ioLock_
 * serialises changes to the handles and the transfers. rangeLock_ guards storageOpen_ and the set
 * of locked ranges, so LockRange and UnlockRange work without the I/O lock. The first handle opens
 * or creates the storage, and releasing the last one closes it and clears every lock.
 */
#include "engine/storage/files/base_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "engine/common/engine_error_codes.h"

namespace kura {

TBaseFile::TBaseFile(TEngineErrors& errors, std::string name) : errors_(errors), name_(std::move(name)) {}

TBaseFile::~TBaseFile() = default;

std::int64_t TBaseFile::GetSize() {
  const std::lock_guard io(ioLock_);
  return StorageSize();
}

// Refused with the negated access-denied code while any handle exists, so an open file is not
// truncated under its users.
std::int32_t TBaseFile::CreateNew() {
  const std::lock_guard io(ioLock_);
  if (!handles_.empty()) return -static_cast<std::int32_t>(kErrAccessDenied);
  return AddHandle(CreateStorage());
}

std::int32_t TBaseFile::OpenExisting() {
  const std::lock_guard io(ioLock_);
  // Only the first handle opens the storage; later handles pass 0, which AddHandle treats as
  // success.
  return AddHandle(handles_.empty() ? OpenStorage() : 0);
}

// A negative storage result is returned unchanged and adds no handle. storageOpen_ is set under
// rangeLock_ so that LockRange sees the open state consistently.
std::int32_t TBaseFile::AddHandle(std::int32_t storageResult) {
  if (storageResult < 0) return storageResult;
  if (handles_.empty()) {
    const std::lock_guard ranges(rangeLock_);
    storageOpen_ = true;
  }
  // Handle ids wrap like the engine's other counters, from the largest value to 1.
  lastHandleId_ = lastHandleId_ == std::numeric_limits<std::int32_t>::max() ? 1 : lastHandleId_ + 1;
  handles_.push_back(THandle{lastHandleId_, 0});
  return lastHandleId_;
}

TBaseFile::THandle* TBaseFile::FindHandle(std::int32_t id) {
  const auto found = std::find_if(handles_.begin(), handles_.end(), [id](const THandle& h) { return h.id == id; });
  return found == handles_.end() ? nullptr : &*found;
}

// An unknown handle is ignored. When the list becomes empty, the ranges are cleared and the
// storage is closed under rangeLock_, so LockRange cannot add a range to a closed file.
void TBaseFile::ReleaseHandle(std::int32_t handle) {
  const std::lock_guard io(ioLock_);
  const auto removed = std::remove_if(handles_.begin(), handles_.end(), [handle](const THandle& h) { return h.id == handle; });
  if (removed == handles_.end()) return;
  handles_.erase(removed, handles_.end());
  if (!handles_.empty()) return;
  // Closing the file ends every lock taken through it, as closing the last handle does on
  // the operating system.
  const std::lock_guard ranges(rangeLock_);
  storageOpen_ = false;
  lockedRanges_.Clear();
  CloseStorage();
}

std::int32_t TBaseFile::OpenCount() const {
  return static_cast<std::int32_t>(handles_.size());
}

// An unknown handle records EBADF and returns -1. The position advances only by a positive count,
// so a read at the end (0) or a failure (-1) leaves it where it was.
std::int64_t TBaseFile::Read(std::int32_t handle, std::span<std::uint8_t> buffer) {
  const std::lock_guard io(ioLock_);
  THandle* entry = FindHandle(handle);
  if (entry == nullptr) {
    OsFailure(EBADF);
    return -1;
  }
  const std::int64_t count = ReadAt(entry->position, buffer);
  if (count > 0) entry->position += count;
  return count;
}

std::int64_t TBaseFile::Write(std::int32_t handle, std::span<const std::uint8_t> bytes) {
  const std::lock_guard io(ioLock_);
  THandle* entry = FindHandle(handle);
  if (entry == nullptr) {
    OsFailure(EBADF);
    return -1;
  }
  // An empty span sets the size to the handle's position without moving the position. Example: at
  // position 100 of a 300-byte file, the file becomes 100 bytes long.
  if (bytes.empty()) return SetSizeAt(entry->position) ? 0 : -1;
  const std::int64_t count = WriteAt(entry->position, bytes);
  if (count > 0) entry->position += count;
  return count;
}

// The base is 0, the handle's position or the current size; a failing StorageSize result is
// returned as it is.
std::int64_t TBaseFile::Seek(std::int32_t handle, TSeekOrigin origin, std::int64_t offset) {
  const std::lock_guard io(ioLock_);
  THandle* entry = FindHandle(handle);
  if (entry == nullptr) return OsFailure(EBADF);
  std::int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::soBeginning:
      break;
    case TSeekOrigin::soCurrent:
      base = entry->position;
      break;
    case TSeekOrigin::soEnd:
      base = StorageSize();
      if (base < 0) return base;
      break;
  }
  std::int64_t position = 0;
  // An overflowing sum or a negative target records EINVAL and leaves the position alone. Example:
  // soCurrent at position 10 with offset -20 fails, and the position stays 10.
  if (__builtin_add_overflow(base, offset, &position) || position < 0) return OsFailure(EINVAL);
  entry->position = position;
  return position;
}

bool TBaseFile::LockRange(std::int64_t length, std::int64_t offset) {
  const std::lock_guard ranges(rangeLock_);
  if (!storageOpen_ || !TLockedRanges::IsValidRange(offset, length)) return false;
  // Refuses any range that covers kShareModeByte. Example: with offset 0, a range is refused once
  // its length exceeds 2^62.
  if (offset <= kShareModeByte && kShareModeByte - offset < length) return false;
  // The range is recorded first, so overlapping requests from other threads fail at once. If the
  // operating-system lock then fails, the range is removed again.
  if (!lockedRanges_.Insert(offset, length)) return false;
  if (LockBytes(offset, length)) return true;
  lockedRanges_.Remove(offset, length);
  return false;
}

bool TBaseFile::UnlockRange(std::int64_t length, std::int64_t offset) {
  const std::lock_guard ranges(rangeLock_);
  // Only a range recorded exactly as given can be removed; the operating-system unlock follows.
  if (!storageOpen_ || !lockedRanges_.Remove(offset, length)) return false;
  if (UnlockBytes(offset, length)) return true;
  // The operating system still holds the range, so this process keeps it as well.
  lockedRanges_.Insert(offset, length);
  return false;
}

// The negated code matches the results of the handle methods, so callers can return it directly.
std::int32_t TBaseFile::OsFailure(int errorNumber) {
  return -static_cast<std::int32_t>(errors_.RecordOsFailure(errorNumber));
}

void TBaseFile::SetName(std::string name) {
  name_ = std::move(name);
}

void TBaseFile::SetReadOnly(bool readOnly, bool attribute) noexcept {
  readOnly_ = readOnly;
  readOnlyAttribute_ = attribute;
}

}  // namespace kura
