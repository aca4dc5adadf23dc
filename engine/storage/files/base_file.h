#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/files/locked_ranges.h"

namespace kura {

enum class TSeekOrigin : std::uint8_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// The flags a file takes from its first opener; later openers share them.
struct TFileOpenFlags {
  bool exclusive = false;
  bool temporary = false;
  bool hidden = false;
};

// One file of the process (on disk or in memory), shared by every session that uses it.
// Each session holds a handle with its own position. Results below 0 are negated engine
// codes; a failing operating-system call also leaves its code pending in the errors object.
//
// Byte-range locks are exclusive and never wait. A range that overlaps one held through
// this object is refused whichever session asks; the disk kind additionally locks the range
// against other open file descriptions (other processes).
class TBaseFile {
 public:
  // Every opener of a disk file holds a lock on this byte to emulate share modes, so it is
  // never available as a byte-range lock (it lies outside every lock region of the engine).
  static constexpr std::int64_t kShareModeByte = std::int64_t{1} << 62;

  TBaseFile(TEngineErrors& errors, std::string name);
  virtual ~TBaseFile();
  TBaseFile(const TBaseFile&) = delete;
  TBaseFile& operator=(const TBaseFile&) = delete;

  // The size in bytes.
  std::int64_t GetSize();
  // Creates or truncates the file and returns the first handle id. Refused while open.
  std::int32_t CreateNew();
  // Returns a new handle id; the file itself is opened for the first handle only.
  std::int32_t OpenExisting();
  // Forgets a handle; the last one closes the file and drops its byte-range locks.
  void ReleaseHandle(std::int32_t handle);
  // Renames the file (refused when the new name exists); returns 0 or an error.
  virtual std::int32_t Rename(const std::string& newName) = 0;
  // Deletes the file; returns 0 or an error.
  virtual std::int32_t Remove() = 0;
  // Reads at the handle's position and advances it: the bytes read, fewer at the end of
  // the file, or -1 on failure.
  std::int64_t Read(std::int32_t handle, std::span<std::uint8_t> buffer);
  // Writes at the handle's position and advances it: the bytes written or -1 on failure.
  // An empty write truncates (or extends with zeros) the file at the position.
  std::int64_t Write(std::int32_t handle, std::span<const std::uint8_t> bytes);
  // Asks the operating system to write its buffers through; returns 0 or an error.
  virtual std::int32_t FlushToDisk() = 0;
  // Moves the handle's position; returns the new position or an error.
  std::int64_t Seek(std::int32_t handle, TSeekOrigin origin, std::int64_t offset);
  // Locks `length` bytes at `offset` (anywhere in the 64-bit range, also past the end).
  bool LockRange(std::int64_t length, std::int64_t offset);
  // Releases exactly a range locked before.
  bool UnlockRange(std::int64_t length, std::int64_t offset);

  // Held around open, close, seek, read and write; re-entrant, so a caller may hold it
  // across a seek and the transfer that follows.
  std::recursive_mutex& IOLock() noexcept { return ioLock_; }

  // The full path (disk) or the name (memory).
  const std::string& Name() const noexcept { return name_; }
  std::int32_t OpenCount() const;
  bool Exclusive() const noexcept { return flags_.exclusive; }
  bool Temporary() const noexcept { return flags_.temporary; }
  bool Hidden() const noexcept { return flags_.hidden; }
  // The file could only be opened for reading.
  bool ReadOnly() const noexcept { return readOnly_; }
  // The file system refuses this process write access to the file.
  bool ReadOnlyAttribute() const noexcept { return readOnlyAttribute_; }
  // Set by the registry before the first handle is opened.
  void SetOpenFlags(const TFileOpenFlags& flags) noexcept { flags_ = flags; }

 protected:
  // Opening for the first handle, creating (always truncating) and closing after the last.
  virtual std::int32_t OpenStorage() = 0;
  virtual std::int32_t CreateStorage() = 0;
  virtual void CloseStorage() noexcept = 0;
  virtual std::int64_t StorageSize() = 0;
  // Transfers at a position: the byte count or -1 with the failure recorded.
  virtual std::int64_t ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) = 0;
  virtual std::int64_t WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) = 0;
  // Sets the size; false with the failure recorded.
  virtual bool SetSizeAt(std::int64_t size) = 0;
  // Locks or unlocks a range against other processes; conflicts inside this object have
  // already been ruled out.
  virtual bool LockBytes(std::int64_t offset, std::int64_t length) = 0;
  virtual bool UnlockBytes(std::int64_t offset, std::int64_t length) = 0;

  // Records `errorNumber` as the pending operating-system failure; returns the negated code.
  std::int32_t OsFailure(int errorNumber);
  void SetName(std::string name);
  void SetReadOnly(bool readOnly, bool attribute) noexcept;

 private:
  struct THandle {
    std::int32_t id;
    std::int64_t position;
  };

  // Adds the handle after the storage was opened or created for the first one.
  std::int32_t AddHandle(std::int32_t storageResult);
  THandle* FindHandle(std::int32_t id);

  TEngineErrors& errors_;
  std::recursive_mutex ioLock_;
  // Guards the locked ranges and the open state seen by LockRange and UnlockRange.
  std::mutex rangeLock_;
  std::string name_;
  TFileOpenFlags flags_;
  bool readOnly_ = false;
  bool readOnlyAttribute_ = false;
  bool storageOpen_ = false;
  TLockedRanges lockedRanges_;
  std::vector<THandle> handles_;
  std::int32_t lastHandleId_ = 0;
};

}  // namespace kura
