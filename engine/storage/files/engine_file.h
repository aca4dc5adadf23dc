#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/common/engine_errors.h"
#include "engine/storage/files/base_file.h"
#include "engine/storage/files/compression_hooks.h"
#include "engine/storage/files/file_registry.h"

namespace kura {

// Reports the percentage (0-100) of a long copy that is done.
using TCopyProgress = std::function<void(std::uint16_t percentDone)>;

// One session's view of a file: its name, open flags and a handle on the process's shared
// file. Every operation raises an engine error naming the file instead of returning a code.
// A view belongs to one thread; the shared file serialises the views' transfers.
class TEngineFile {
 public:
  TEngineFile(TFileRegistry& registry, TEngineErrors& errors, const TCompressionHooks& compression);
  // Releases the handle of an open view.
  virtual ~TEngineFile();
  TEngineFile(const TEngineFile&) = delete;
  TEngineFile& operator=(const TEngineFile&) = delete;

  // The name errors give: the file name here; table files give their table name.
  virtual std::string GetFileName() const;

  const std::string& FileName() const noexcept { return fileName_; }
  // Takes a caller's name; "\" separators become "/".
  void SetFileName(std::string_view name);
  // The file belongs to the in-memory database.
  bool InMemory() const noexcept { return inMemory_; }
  void SetInMemory(bool inMemory) noexcept { inMemory_ = inMemory; }
  bool Exclusive() const noexcept { return exclusive_; }
  void SetExclusive(bool exclusive) noexcept { exclusive_ = exclusive; }
  // Requested before opening; the actual mode once open (the request, or a file that could
  // only be opened for reading). A read-only view refuses writes with 11013.
  bool ReadOnly() const noexcept { return IsOpen() ? readOnly_ : readOnlyRequested_; }
  void SetReadOnly(bool readOnly) noexcept { readOnlyRequested_ = readOnly; }
  // Set at open when the file system refuses write access to the file.
  bool ReadOnlyAttribute() const noexcept { return readOnlyAttribute_; }
  bool Temporary() const noexcept { return temporary_; }
  void SetTemporary(bool temporary) noexcept { temporary_ = temporary; }
  bool Hidden() const noexcept { return hidden_; }
  void SetHidden(bool hidden) noexcept { hidden_ = hidden; }
  bool IsOpen() const noexcept { return file_ != nullptr; }

  // Opens through the registry with this view's flags (an open view is closed first):
  // 11010 when the file does not exist, 11013 when its use conflicts with another opener.
  virtual void Open();
  // Releases the handle; nothing happens when the view is closed.
  virtual void Close();
  // Creates (or truncates) the file exclusively and opens this view on it.
  virtual void Create();
  // Deletes the (closed) file; refused with 11013 while any view has it open.
  virtual void Delete();
  // Renames the (closed) file and takes the new name.
  virtual void Rename(std::string_view newName);

  // Copies this whole file into a new file of the same kind (disk or memory), compressed at
  // `level` 1-9 or plain at 0. An incomplete target is deleted again.
  virtual void CopyToFile(std::string_view targetName, int level, const TCopyProgress& progress);
  // Replaces this file's contents with a copy made by CopyToFile (or any plain file).
  virtual void CopyFromFile(std::string_view sourceName, const TCopyProgress& progress);
  // Appends a copy of this whole file to `target` at its position.
  virtual void CopyIntoStream(TEngineFile& target, int level, const TCopyProgress& progress);
  // Replaces this file's contents with the copy of a `length`-byte file stored in `source`
  // at its position, and leaves `source` positioned after it.
  virtual void CopyFromStream(TEngineFile& source, std::int64_t length, const TCopyProgress& progress);
  // Moves `source` past the stored copy of a `length`-byte file.
  virtual void SkipInStream(TEngineFile& source, std::int64_t length);

  // Reads at the current position; fewer bytes than asked raise 9217 unless allowed.
  // Returns the bytes read.
  virtual std::int64_t ReadBuffer(std::span<std::uint8_t> buffer, bool allowShort = false);
  // Writes at the current position; a short write raises 9218. An empty write truncates the
  // file at the current position.
  virtual void WriteBuffer(std::span<const std::uint8_t> bytes);
  virtual void FlushToDisk();

  // Byte-range locks of the shared file (see TBaseFile). With `lockingEnabled` false the
  // call succeeds without touching the file; a closed view always fails.
  bool LockRange(bool lockingEnabled, std::int64_t length, std::int64_t offset);
  bool UnlockRange(bool lockingEnabled, std::int64_t length, std::int64_t offset);
  // Returns the new position.
  std::int64_t SeekTo(TSeekOrigin origin, std::int64_t offset);
  // The size; the position is kept.
  std::int64_t GetSize();
  // The file is known to the registry or present on disk.
  bool Exists();
  // Hold the shared file's I/O lock (re-entrant) across a seek and the transfer after it.
  void EnterIO();
  void LeaveIO();

  // Raises `code` with this file's name as the table of the error context.
  [[noreturn]] void RaiseFileError(std::uint16_t code) const;

 protected:
  TFileRegistry& Registry() const noexcept { return registry_; }
  TEngineErrors& Errors() const noexcept { return errors_; }
  const TCompressionHooks& Compression() const noexcept { return compression_; }

 private:
  // Takes a registry result: the handle, or the refusal raised.
  void Attach(const TFileHandle& handle);
  // The shared file of an open view; a closed view raises 11014.
  TBaseFile& SharedFile() const;
  // Points `other` at the named file of the same kind (disk or memory) as this one.
  void MakeSibling(TEngineFile& other, std::string_view name) const;

  TFileRegistry& registry_;
  TEngineErrors& errors_;
  const TCompressionHooks& compression_;
  std::string fileName_;
  TBaseFile* file_ = nullptr;
  std::int32_t handle_ = 0;
  bool inMemory_ = false;
  bool exclusive_ = false;
  bool readOnlyRequested_ = false;
  bool readOnly_ = false;
  bool readOnlyAttribute_ = false;
  bool temporary_ = false;
  bool hidden_ = false;
};

}  // namespace kura
