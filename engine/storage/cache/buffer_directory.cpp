/*
 * TBufferDirectory owns the buffers in a TBufferTable and threads two doubly linked lists through
 * fields of TBuffer. The droppable list is ordered by lastUse_ ticks from clock_; the dirty list
 * has no order. Refile is the single place that moves a buffer between the lists. Insert calls it,
 * and so does TBuffer whenever its dirty flag or pins change. Remove and TakeAll unlink the buffer
 * and clear its directory_, so later changes to it no longer reach here.
 */
#include "engine/storage/cache/buffer_directory.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace kura {

TBuffer* TBufferDirectory::Find(std::uint32_t number) const { return buffers_.Find(number); }

TBuffer& TBufferDirectory::Insert(std::unique_ptr<TBuffer> buffer) {
  TBuffer& inserted = *buffer;
  // A buffer belongs to at most one directory at a time.
  assert(inserted.directory_ == nullptr);
  buffers_.Insert(std::move(buffer));
  inserted.directory_ = this;
  // The new tick makes the inserted buffer the most recently used.
  inserted.lastUse_ = ++clock_;
  Refile(inserted);
  return inserted;
}

std::unique_ptr<TBuffer> TBufferDirectory::Remove(TBuffer& buffer) {
  assert(buffers_.Find(buffer.Number()) == &buffer);
  // Neighbours in the lists still point at the buffer, so it leaves both lists before the table
  // lets go of it.
  Unlist(buffer);
  buffer.directory_ = nullptr;
  return buffers_.Remove(buffer.Number());
}

std::vector<std::unique_ptr<TBuffer>> TBufferDirectory::TakeAll() noexcept {
  std::vector<std::unique_ptr<TBuffer>> taken = buffers_.TakeAll();
  for (const std::unique_ptr<TBuffer>& buffer : taken) {
    // Unlinking each buffer leaves both list heads null once all are taken.
    Unlist(*buffer);
    buffer->directory_ = nullptr;
  }
  return taken;
}

void TBufferDirectory::Touch(TBuffer& buffer) noexcept {
  buffer.lastUse_ = ++clock_;
  // Only a droppable buffer moves; a dirty or pinned one just keeps the new tick, which places it
  // when it becomes droppable. Already newest, it stays put.
  if (buffer.droppable_ && newestDroppable_ != &buffer) {
    UnlinkDroppable(buffer);
    LinkDroppable(buffer);
  }
}

void TBufferDirectory::EvictCleanDownTo(std::size_t size) {
  while (buffers_.Size() > size && oldestDroppable_ != nullptr) Remove(*oldestDroppable_);
}

std::vector<TBuffer*> TBufferDirectory::DirtyBuffers() const {
  std::vector<TBuffer*> dirty;
  for (TBuffer* buffer = firstDirty_; buffer != nullptr; buffer = buffer->nextDirty_) dirty.push_back(buffer);
  // The list itself is in link order, newest dirty first.
  std::ranges::sort(dirty, {}, &TBuffer::Number);
  return dirty;
}

void TBufferDirectory::MarkClean(std::vector<TBuffer*> buffers) noexcept {
  // The vector is taken by value, so sorting leaves the caller's copy alone.
  std::ranges::sort(buffers, {}, [](const TBuffer* buffer) { return buffer->lastUse_; });
  for (TBuffer* buffer : buffers) buffer->SetDirty(false);
}

void TBufferDirectory::Refile(TBuffer& buffer) noexcept {
  // Droppable means clean and unpinned.
  const bool droppable = !buffer.dirty_ && buffer.pinCount_ == 0;
  if (droppable && !buffer.droppable_) LinkDroppable(buffer);
  if (!droppable && buffer.droppable_) UnlinkDroppable(buffer);
  if (buffer.dirty_ && !buffer.dirtyListed_) LinkDirty(buffer);
  if (!buffer.dirty_ && buffer.dirtyListed_) UnlinkDirty(buffer);
}

void TBufferDirectory::LinkDroppable(TBuffer& buffer) noexcept {
  // In the order of latest use. A buffer released after its use is nearly always the
  // newest droppable one, so the walk from the newest end is short.
  TBuffer* older = newestDroppable_;
  while (older != nullptr && older->lastUse_ > buffer.lastUse_) older = older->older_;
  // With nothing older, the buffer goes in front of the previous oldest.
  TBuffer* newer = older != nullptr ? older->newer_ : oldestDroppable_;
  buffer.older_ = older;
  buffer.newer_ = newer;
  (older != nullptr ? older->newer_ : oldestDroppable_) = &buffer;
  (newer != nullptr ? newer->older_ : newestDroppable_) = &buffer;
  buffer.droppable_ = true;
}

void TBufferDirectory::UnlinkDroppable(TBuffer& buffer) noexcept {
  (buffer.newer_ != nullptr ? buffer.newer_->older_ : newestDroppable_) = buffer.older_;
  (buffer.older_ != nullptr ? buffer.older_->newer_ : oldestDroppable_) = buffer.newer_;
  buffer.newer_ = buffer.older_ = nullptr;
  buffer.droppable_ = false;
}

void TBufferDirectory::LinkDirty(TBuffer& buffer) noexcept {
  buffer.priorDirty_ = nullptr;
  // Order does not matter here, so the buffer goes to the front in constant time.
  buffer.nextDirty_ = firstDirty_;
  if (firstDirty_ != nullptr) firstDirty_->priorDirty_ = &buffer;
  firstDirty_ = &buffer;
  buffer.dirtyListed_ = true;
}

void TBufferDirectory::UnlinkDirty(TBuffer& buffer) noexcept {
  (buffer.priorDirty_ != nullptr ? buffer.priorDirty_->nextDirty_ : firstDirty_) = buffer.nextDirty_;
  if (buffer.nextDirty_ != nullptr) buffer.nextDirty_->priorDirty_ = buffer.priorDirty_;
  buffer.nextDirty_ = buffer.priorDirty_ = nullptr;
  buffer.dirtyListed_ = false;
}

void TBufferDirectory::Unlist(TBuffer& buffer) noexcept {
  // The flags make this a no-op for a buffer in neither list.
  if (buffer.droppable_) UnlinkDroppable(buffer);
  if (buffer.dirtyListed_) UnlinkDirty(buffer);
}

}  // namespace kura
