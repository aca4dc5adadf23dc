#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/storage/files/base_file.h"
#include "engine/storage/files/unique_fd.h"

namespace kura {

// A disk file: one descriptor (one open file description) shared by all handles.
//
// Share modes: while open, the file holds an OFD lock on the reserved share-mode byte, a
// read lock when opened shared and a write lock when opened exclusively, so an exclusive
// opener and any other opener (another process, or another file object of this process
// for the same file) refuse each other with 11013. Byte-range locks are OFD write locks.
//
// The descriptor is opened for reading and writing whenever the file system allows it,
// because write locks need a writable descriptor; read-only requests are enforced by the
// engine file view. A file the process may not write is opened read-only, and its locks
// are read locks: they still conflict with every lock of a writer. A file held exclusively
// for writing has no other open file description anywhere, so its byte-range locks need no
// system call: the process's own table of held ranges decides alone.
class TPhysicalFile : public TBaseFile {
 public:
  TPhysicalFile(TEngineErrors& errors, std::string path);

  std::int32_t Rename(const std::string& newName) override;
  std::int32_t Remove() override;
  std::int32_t FlushToDisk() override;

 protected:
  std::int32_t OpenStorage() override;
  std::int32_t CreateStorage() override;
  void CloseStorage() noexcept override;
  std::int64_t StorageSize() override;
  std::int64_t ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) override;
  std::int64_t WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override;
  bool SetSizeAt(std::int64_t size) override;
  bool LockBytes(std::int64_t offset, std::int64_t length) override;
  bool UnlockBytes(std::int64_t offset, std::int64_t length) override;

 private:
  // Adopts a freshly opened descriptor and takes its share-mode lock; returns 0 or an error
  // (the descriptor is closed again on failure).
  std::int32_t AttachDescriptor(TUniqueFd fd, bool writable, bool readOnlyAttribute);
  // The lock kind this descriptor can hold: write locks need write access.
  short RangeLockType() const noexcept;

  TUniqueFd fd_;
  bool writable_ = false;
  // Holds the write lock on the share-mode byte.
  bool soleOpener_ = false;
};

}  // namespace kura
