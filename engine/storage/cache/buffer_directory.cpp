#include "engine/storage/cache/buffer_directory.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace kura {

std::vector<std::unique_ptr<TBuffer>>::const_iterator TBufferDirectory::LowerBound(std::uint32_t number) const {
  return std::lower_bound(buffers_.begin(), buffers_.end(), number,
                          [](const std::unique_ptr<TBuffer>& buffer, std::uint32_t n) { return buffer->Number() < n; });
}

TBuffer* TBufferDirectory::Find(std::uint32_t number) const {
  const auto found = LowerBound(number);
  return found != buffers_.end() && (*found)->Number() == number ? found->get() : nullptr;
}

TBuffer* TBufferDirectory::Lookup(std::uint32_t number) {
  TBuffer* buffer = head_;
  for (std::size_t scanned = 0; buffer != nullptr && scanned < kRecentScan; ++scanned, buffer = buffer->older_) {
    if (buffer->Number() == number) break;
  }
  if (buffer == nullptr || buffer->Number() != number) buffer = Find(number);
  if (buffer != nullptr) MoveToHead(*buffer);
  return buffer;
}

TBuffer& TBufferDirectory::Insert(std::unique_ptr<TBuffer> buffer) {
  TBuffer& inserted = *buffer;
  const auto position = LowerBound(inserted.Number());
  assert(position == buffers_.end() || (*position)->Number() != inserted.Number());
  buffers_.insert(position, std::move(buffer));
  LinkAtHead(inserted);
  return inserted;
}

std::unique_ptr<TBuffer> TBufferDirectory::Remove(TBuffer& buffer) {
  const auto position = LowerBound(buffer.Number());
  assert(position != buffers_.end() && position->get() == &buffer);
  Unlink(buffer);
  const auto index = position - buffers_.begin();
  std::unique_ptr<TBuffer> removed = std::move(buffers_[static_cast<std::size_t>(index)]);
  buffers_.erase(buffers_.begin() + index);
  return removed;
}

std::vector<std::unique_ptr<TBuffer>> TBufferDirectory::TakeAll() noexcept {
  for (const auto& buffer : buffers_) buffer->newer_ = buffer->older_ = nullptr;
  head_ = tail_ = nullptr;
  return std::exchange(buffers_, {});
}

void TBufferDirectory::MoveToHead(TBuffer& buffer) noexcept {
  if (head_ == &buffer) return;
  Unlink(buffer);
  LinkAtHead(buffer);
}

TBuffer* TBufferDirectory::FindVictim() const noexcept {
  for (TBuffer* buffer = tail_; buffer != nullptr; buffer = buffer->newer_) {
    if (!buffer->Dirty() && !buffer->Pinned()) return buffer;
  }
  return nullptr;
}

void TBufferDirectory::EvictCleanDownTo(std::size_t size) {
  TBuffer* buffer = tail_;
  while (buffer != nullptr && buffers_.size() > size) {
    TBuffer* newer = buffer->newer_;
    if (!buffer->Dirty() && !buffer->Pinned()) Remove(*buffer);
    buffer = newer;
  }
}

void TBufferDirectory::Unlink(TBuffer& buffer) noexcept {
  (buffer.newer_ != nullptr ? buffer.newer_->older_ : head_) = buffer.older_;
  (buffer.older_ != nullptr ? buffer.older_->newer_ : tail_) = buffer.newer_;
  buffer.newer_ = buffer.older_ = nullptr;
}

void TBufferDirectory::LinkAtHead(TBuffer& buffer) noexcept {
  buffer.newer_ = nullptr;
  buffer.older_ = head_;
  (head_ != nullptr ? head_->newer_ : tail_) = &buffer;
  head_ = &buffer;
}

}  // namespace kura
