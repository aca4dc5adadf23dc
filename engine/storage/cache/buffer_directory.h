#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/cache/buffer.h"

namespace kura {

// The buffers a cache holds: owned in a list sorted by buffer number (binary search), and
// linked in a recency list from the most recently used (head) to the least (tail). The
// capacity is the cache limit; the owning file decides when to evict or grow.
class TBufferDirectory {
 public:
  // Recency entries scanned before the binary search.
  static constexpr std::size_t kRecentScan = 4;

  TBufferDirectory() = default;
  TBufferDirectory(const TBufferDirectory&) = delete;
  TBufferDirectory& operator=(const TBufferDirectory&) = delete;

  std::size_t Size() const noexcept { return buffers_.size(); }
  std::size_t Capacity() const noexcept { return capacity_; }
  void SetCapacity(std::size_t capacity) noexcept { capacity_ = capacity; }

  // The buffer of `number`, looked for among the most recent entries first, then by
  // binary search; a buffer found becomes the most recent.
  TBuffer* Lookup(std::uint32_t number);
  // Binary search only; the recency order stays.
  TBuffer* Find(std::uint32_t number) const;
  // Adds a buffer whose number is not held yet, as the most recent.
  TBuffer& Insert(std::unique_ptr<TBuffer> buffer);
  // Takes a held buffer out of both lists.
  std::unique_ptr<TBuffer> Remove(TBuffer& buffer);
  // Takes every buffer out.
  std::vector<std::unique_ptr<TBuffer>> TakeAll() noexcept;
  void MoveToHead(TBuffer& buffer) noexcept;
  // The least recently used buffer that is neither dirty nor pinned, or null.
  TBuffer* FindVictim() const noexcept;
  // Drops such buffers, least recent first, until at most `size` are held or none is left.
  void EvictCleanDownTo(std::size_t size);

  // In buffer-number order.
  const std::vector<std::unique_ptr<TBuffer>>& Buffers() const noexcept { return buffers_; }
  TBuffer* Head() const noexcept { return head_; }
  TBuffer* Tail() const noexcept { return tail_; }

 private:
  std::vector<std::unique_ptr<TBuffer>>::const_iterator LowerBound(std::uint32_t number) const;
  void Unlink(TBuffer& buffer) noexcept;
  void LinkAtHead(TBuffer& buffer) noexcept;

  std::vector<std::unique_ptr<TBuffer>> buffers_;
  std::size_t capacity_ = 1;
  TBuffer* head_ = nullptr;
  TBuffer* tail_ = nullptr;
};

}  // namespace kura
