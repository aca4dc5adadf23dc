#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/files/base_file.h"

namespace kura {

// A file of the in-memory database: bytes kept in fixed-size chunks that stay allocated
// when the file shrinks. It exists from its creation until it is removed, whether or not a
// handle is open; byte-range locks exist only inside the process.
class TMemoryFile final : public TBaseFile {
 public:
  static constexpr std::size_t kChunkSize = 65528;

  TMemoryFile(TEngineErrors& errors, std::string name);

  std::int32_t Rename(const std::string& newName) override;
  // Drops the contents; the file no longer exists.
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
  // Allocates chunks up to `size`; false (with the failure recorded) when memory runs out.
  bool Allocate(std::int64_t size);
  // Clears bytes past the old end before they become part of the file: chunks stay
  // allocated when the file shrinks and may hold older contents.
  void ZeroFill(std::int64_t from, std::int64_t to);
  // Calls visit(chunk bytes, offset into the transfer) for each chunk piece of the range.
  template <typename Visit>
  void ForEachPiece(std::int64_t position, std::size_t count, Visit visit);

  std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
  std::int64_t size_ = 0;
  bool exists_ = false;
};

}  // namespace kura
