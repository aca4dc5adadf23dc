#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/cache/buffer.h"
#include "engine/storage/cache/buffer_table.h"

namespace kura {

// The buffers a cache holds, found by number through a flat hash table, with two intrusive lists
// that follow each buffer's state: the buffers that may be dropped (clean and unpinned), in
// the order of their latest use, and the dirty buffers. Every operation but DirtyBuffers
// costs the same whatever the number of buffers. The capacity is the cache limit; the
// owning file decides when to evict or grow.
class TBufferDirectory {
 public:
  TBufferDirectory() = default;
  TBufferDirectory(const TBufferDirectory&) = delete;
  TBufferDirectory& operator=(const TBufferDirectory&) = delete;

  std::size_t Size() const noexcept { return buffers_.Size(); }
  std::size_t Capacity() const noexcept { return capacity_; }
  void SetCapacity(std::size_t capacity) noexcept { capacity_ = capacity; }

  // The buffer of `number`, or null.
  TBuffer* Find(std::uint32_t number) const;
  // Adds a buffer whose number is not held yet, as used now.
  TBuffer& Insert(std::unique_ptr<TBuffer> buffer);
  // Takes a held buffer out.
  std::unique_ptr<TBuffer> Remove(TBuffer& buffer);
  // Takes every buffer out.
  std::vector<std::unique_ptr<TBuffer>> TakeAll() noexcept;
  // A held buffer counts as used now.
  void Touch(TBuffer& buffer) noexcept;

  // The least recently used buffer that is neither dirty nor pinned, or null.
  TBuffer* FindVictim() const noexcept { return oldestDroppable_; }
  // Drops such buffers, least recent first, until at most `size` are held or none is left.
  void EvictCleanDownTo(std::size_t size);
  // The dirty buffers in number order, so that a flush writes consecutive ones together.
  std::vector<TBuffer*> DirtyBuffers() const;
  bool AnyDirty() const noexcept { return firstDirty_ != nullptr; }

  // Makes written buffers clean. They become droppable in the order of their latest use,
  // oldest first, so that each finds its place from the newest end in a few steps.
  void MarkClean(std::vector<TBuffer*> buffers) noexcept;

  // Puts a held buffer into the lists its dirty flag and pin count call for; the buffer
  // calls it whenever either changes.
  void Refile(TBuffer& buffer) noexcept;

 private:
  void LinkDroppable(TBuffer& buffer) noexcept;
  void UnlinkDroppable(TBuffer& buffer) noexcept;
  void LinkDirty(TBuffer& buffer) noexcept;
  void UnlinkDirty(TBuffer& buffer) noexcept;
  // Leaves both lists.
  void Unlist(TBuffer& buffer) noexcept;

  TBufferTable buffers_;
  std::size_t capacity_ = 1;
  // Counts uses: a buffer's latest use is the tick it was given then.
  std::uint64_t clock_ = 0;
  // The droppable buffers from the most to the least recently used.
  TBuffer* newestDroppable_ = nullptr;
  TBuffer* oldestDroppable_ = nullptr;
  TBuffer* firstDirty_ = nullptr;
};

}  // namespace kura
