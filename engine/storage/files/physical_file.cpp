/*
 * Backs an engine file with one POSIX descriptor and uses open-file-description locks, which
 * belong to the descriptor, so separate opens conflict even within one process. Opening or
 * creating goes through AttachDescriptor, which first locks the share-mode byte. That lock is a
 * write lock for an exclusive writable open and a read lock otherwise. Reads and writes use pread
 * and pwrite at explicit offsets, and range locks reach the system unless this description holds
 * the share byte's write lock.
 */
#include "engine/storage/files/physical_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace kura {
namespace {

// A non-waiting lock (or unlock) on the open file description; false with errno set.
bool SetDescriptionLock(int fd, short type, std::int64_t offset, std::int64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  // F_OFD_SETLK does not wait: a conflicting lock makes it fail at once.
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsLockConflict(int errorNumber) {
  // fcntl reports a conflicting lock with either of these codes.
  return errorNumber == EAGAIN || errorNumber == EACCES;
}

}  // namespace

TPhysicalFile::TPhysicalFile(TEngineErrors& errors, std::string path) : TBaseFile(errors, std::move(path)) {}

std::int32_t TPhysicalFile::OpenStorage() {
  struct stat status {};
  if (::stat(Name().c_str(), &status) != 0) return OsFailure(errno);
  // A directory is not a file the engine can use.
  if (S_ISDIR(status.st_mode)) return OsFailure(EACCES);
  // True when the process may not write the file; the read-write try is then skipped and the
  // read-only attribute is reported.
  const bool attribute = ::access(Name().c_str(), W_OK) != 0;
  if (!attribute) {
    TUniqueFd fd(::open(Name().c_str(), O_RDWR | O_CLOEXEC));
    if (fd.Valid()) return AttachDescriptor(std::move(fd), true, false);
  }
  // Either the file is marked read-only or a read-write open failed: retry read-only.
  TUniqueFd fd(::open(Name().c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return OsFailure(errno);
  // After a failed read-write open that access allowed, the result is a read-only descriptor with
  // the attribute false.
  return AttachDescriptor(std::move(fd), false, attribute);
}

std::int32_t TPhysicalFile::CreateStorage() {
  // Not O_TRUNC: another process may hold the file open, and the share-mode lock must be
  // taken before anything is cut.
  TUniqueFd fd(::open(Name().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.Valid()) return OsFailure(errno);
  // The share lock comes before truncation, so a file held exclusively elsewhere is refused and
  // keeps its contents.
  const std::int32_t result = AttachDescriptor(std::move(fd), true, false);
  if (result != 0) return result;
  if (::ftruncate(fd_.Get(), 0) != 0) {
    const std::int32_t failure = OsFailure(errno);
    // Closing the descriptor also drops the share lock it just took.
    CloseStorage();
    return failure;
  }
  return 0;
}

std::int32_t TPhysicalFile::AttachDescriptor(TUniqueFd fd, bool writable, bool readOnlyAttribute) {
  // An exclusive request on a read-only descriptor gets only a read lock, so it does not become
  // the sole opener.
  const short shareLock = Exclusive() && writable ? F_WRLCK : F_RDLCK;
  if (!SetDescriptionLock(fd.Get(), shareLock, kShareModeByte, 1)) {
    // A conflict becomes EACCES whichever code fcntl used; other errors pass through unchanged.
    return OsFailure(IsLockConflict(errno) ? EACCES : errno);
  }
  fd_ = std::move(fd);
  writable_ = writable;
  soleOpener_ = shareLock == F_WRLCK;
  SetReadOnly(!writable, readOnlyAttribute);
  return 0;
}

void TPhysicalFile::CloseStorage() noexcept {
  fd_.Reset();
  writable_ = false;
  soleOpener_ = false;
}

std::int64_t TPhysicalFile::StorageSize() {
  struct stat status {};
  if (::fstat(fd_.Get(), &status) != 0) return OsFailure(errno);
  return status.st_size;
}

std::int64_t TPhysicalFile::ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t count = ::pread(fd_.Get(), buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    // Zero means end of file, so the read returns the shorter count; an interrupted call is
    // retried.
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      OsFailure(errno);
      return -1;
    }
    done += static_cast<std::size_t>(count);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t TPhysicalFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::pwrite(fd_.Get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A write of zero bytes would make no progress, so it is reported as a full disk instead of
      // looping.
      OsFailure(count == 0 ? ENOSPC : errno);
      return -1;
    }
    done += static_cast<std::size_t>(count);
  }
  return static_cast<std::int64_t>(done);
}

bool TPhysicalFile::SetSizeAt(std::int64_t size) {
  if (::ftruncate(fd_.Get(), static_cast<off_t>(size)) == 0) return true;
  OsFailure(errno);
  return false;
}

std::int32_t TPhysicalFile::FlushToDisk() {
  const std::lock_guard io(IOLock());
  return ::fsync(fd_.Get()) == 0 ? 0 : OsFailure(errno);
}

short TPhysicalFile::RangeLockType() const noexcept {
  return writable_ ? F_WRLCK : F_RDLCK;
}

bool TPhysicalFile::LockBytes(std::int64_t offset, std::int64_t length) {
  // With the share byte's write lock, no other description exists, so the range needs no system
  // lock.
  return soleOpener_ || SetDescriptionLock(fd_.Get(), RangeLockType(), offset, length);
}

bool TPhysicalFile::UnlockBytes(std::int64_t offset, std::int64_t length) {
  return soleOpener_ || SetDescriptionLock(fd_.Get(), F_UNLCK, offset, length);
}

std::int32_t TPhysicalFile::Rename(const std::string& newName) {
  const std::lock_guard io(IOLock());
  // RENAME_NOREPLACE fails with EEXIST instead of overwriting an existing target.
  if (::renameat2(AT_FDCWD, Name().c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) != 0) {
    // File systems without no-replace renames: check first, then rename.
    if (errno != EINVAL) return OsFailure(errno);
    if (::access(newName.c_str(), F_OK) == 0) return OsFailure(EEXIST);
    if (::rename(Name().c_str(), newName.c_str()) != 0) return OsFailure(errno);
  }
  SetName(newName);
  return 0;
}

std::int32_t TPhysicalFile::Remove() {
  const std::lock_guard io(IOLock());
  return ::unlink(Name().c_str()) == 0 ? 0 : OsFailure(errno);
}

}  // namespace kura
