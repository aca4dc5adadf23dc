/*
 * Holds one open BLOB value's bytes in memory and tracks whether they changed. Write and Truncate
 * both go through BeginChange, which snapshots the bytes once. PreviousContent therefore returns
 * the value as loaded until Load replaces the content and drops the snapshot.
 */
#include "engine/storage/blobs/blob_buffer.h"

#include <algorithm>
#include <utility>

namespace kura {

TBlobBuffer::TBlobBuffer(TBlobHandle handle, const TFieldDescriptor& field, const TBlobReference& stored,
                         std::uint32_t recordSlot, TBlobOpenMode mode, std::span<std::uint8_t> recordBuffer)
    : handle_(handle), field_(field), stored_(stored), recordSlot_(recordSlot), mode_(mode), recordBuffer_(recordBuffer) {}

std::span<const std::uint8_t> TBlobBuffer::PreviousContent() const noexcept {
  return previousContent_ ? std::span<const std::uint8_t>(*previousContent_) : Content();
}

void TBlobBuffer::Load(std::vector<std::uint8_t> content) noexcept {
  content_ = std::move(content);
  previousContent_.reset();
  modified_ = false;
}

std::uint32_t TBlobBuffer::Read(std::uint32_t offset, std::span<std::uint8_t> dest) const noexcept {
  // An offset at or past the end reads nothing, which also keeps size - offset from underflowing.
  if (offset >= content_.size()) return 0;
  const std::size_t count = std::min(dest.size(), content_.size() - offset);
  std::copy_n(content_.begin() + offset, count, dest.begin());
  return static_cast<std::uint32_t>(count);
}

void TBlobBuffer::Write(std::uint32_t offset, std::span<const std::uint8_t> source) {
  BeginChange();
  // Summed in size_t so a large offset cannot wrap; e.g. offset 10 with 5 bytes into a 12-byte
  // value grows it to 15 and overwrites bytes 10 to 14.
  const std::size_t end = std::size_t{offset} + source.size();
  if (end > content_.size()) content_.resize(end);
  std::copy(source.begin(), source.end(), content_.begin() + offset);
}

void TBlobBuffer::Truncate(std::uint32_t length) {
  BeginChange();
  content_.resize(length);
}

void TBlobBuffer::BeginChange() {
  // Only the first change after Load copies, so later writes keep the bytes as loaded rather than
  // an intermediate state.
  if (!previousContent_) previousContent_ = content_;
  modified_ = true;
}

}  // namespace kura
