/*
 * Keeps an in-memory file's bytes in fixed-size chunks plus a logical size and implements the
 * storage steps the base file calls. ForEachPiece splits a byte range at chunk boundaries, and
 * ReadAt, WriteAt and ZeroFill copy or clear through it. Shrinking only lowers size_ and leaves
 * old bytes in the chunks, so every growth zeroes the gap past the old end.
 */
#include "engine/storage/files/memory_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace kura {

TMemoryFile::TMemoryFile(TEngineErrors& errors, std::string name) : TBaseFile(errors, std::move(name)) {}

std::int32_t TMemoryFile::Rename(const std::string& newName) {
  const std::lock_guard io(IOLock());
  SetName(newName);
  return 0;
}

std::int32_t TMemoryFile::Remove() {
  const std::lock_guard io(IOLock());
  chunks_.clear();
  size_ = 0;
  exists_ = false;
  return 0;
}

std::int32_t TMemoryFile::FlushToDisk() {
  return 0;
}

std::int32_t TMemoryFile::OpenStorage() {
  // Closing keeps the contents, so an open succeeds from creation until Remove; before creation or
  // after removal it fails with ENOENT.
  return exists_ ? 0 : OsFailure(ENOENT);
}

std::int32_t TMemoryFile::CreateStorage() {
  chunks_.clear();
  size_ = 0;
  exists_ = true;
  return 0;
}

void TMemoryFile::CloseStorage() noexcept {}

std::int64_t TMemoryFile::StorageSize() {
  return size_;
}

template <typename Visit>
void TMemoryFile::ForEachPiece(std::int64_t position, std::size_t count, Visit visit) {
  std::size_t done = 0;
  while (done < count) {
    const auto at = static_cast<std::uint64_t>(position) + done;
    // For example, position kChunkSize - 50 with count 100 gives 50 bytes at offset kChunkSize -
    // 50 of chunk 0, then 50 bytes at offset 0 of chunk 1.
    const std::size_t offsetInChunk = at % kChunkSize;
    const std::size_t piece = std::min(count - done, kChunkSize - offsetInChunk);
    visit(std::span<std::uint8_t>(chunks_[at / kChunkSize].get() + offsetInChunk, piece), done);
    done += piece;
  }
}

std::int64_t TMemoryFile::ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) {
  // A read at or past the end returns 0; otherwise the count is clipped to the bytes left.
  if (position >= size_) return 0;
  const auto count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), size_ - position));
  ForEachPiece(position, count, [&](std::span<std::uint8_t> piece, std::size_t done) {
    std::memcpy(buffer.data() + done, piece.data(), piece.size());
  });
  return static_cast<std::int64_t>(count);
}

std::int64_t TMemoryFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  const auto count = static_cast<std::int64_t>(bytes.size());
  // Compares against the largest offset before adding, so position + count cannot overflow.
  if (count > std::numeric_limits<std::int64_t>::max() - position) {
    OsFailure(EFBIG);
    return -1;
  }
  const std::int64_t end = position + count;
  if (end > size_) {
    if (!Allocate(end)) return -1;
    // Only the gap from the old end up to position needs zeroing; the copy below covers position
    // to end.
    ZeroFill(size_, position);
    size_ = end;
  }
  ForEachPiece(position, bytes.size(), [&](std::span<std::uint8_t> piece, std::size_t done) {
    std::memcpy(piece.data(), bytes.data() + done, piece.size());
  });
  return count;
}

bool TMemoryFile::SetSizeAt(std::int64_t size) {
  if (size > size_) {
    if (!Allocate(size)) return false;
    ZeroFill(size_, size);
  }
  // Shrinking keeps the chunks allocated for a later regrow.
  size_ = size;
  return true;
}

bool TMemoryFile::Allocate(std::int64_t size) {
  try {
    // Rounds up: a size of kChunkSize + 50 needs two chunks.
    const auto chunksNeeded = static_cast<std::size_t>((static_cast<std::uint64_t>(size) + kChunkSize - 1) / kChunkSize);
    while (chunks_.size() < chunksNeeded) chunks_.push_back(std::make_unique<std::uint8_t[]>(kChunkSize));
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  OsFailure(ENOMEM);
  return false;
}

void TMemoryFile::ZeroFill(std::int64_t from, std::int64_t to) {
  if (from >= to) return;
  ForEachPiece(from, static_cast<std::size_t>(to - from),
               [](std::span<std::uint8_t> piece, std::size_t) { std::fill(piece.begin(), piece.end(), 0); });
}

bool TMemoryFile::LockBytes(std::int64_t, std::int64_t) {
  return true;
}

bool TMemoryFile::UnlockBytes(std::int64_t, std::int64_t) {
  return true;
}

}  // namespace kura
