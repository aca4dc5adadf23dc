/*
 * TBuffer holds the plain content of one slot. Every change to its dirty flag or pin count goes
 * through SetDirty, AddPin or DropPin, which refile the buffer in the directory that holds it.
 * LoadFromDisk and SaveToDisk put the cipher around the virtual TakeSlotBytes and MakeSlotBytes,
 * so each kind of buffer only converts plain bytes. TBufferPin gives its pin back through the
 * owning file.
 */
#include "engine/storage/cache/buffer.h"

#include <algorithm>

#include "engine/storage/cache/buffer_directory.h"
#include "engine/storage/cache/buffered_file.h"

namespace kura {

// The size is fixed here, so the file's content size must be final before buffers are made.
TBuffer::TBuffer(TBufferedFile& file) : file_(file), content_(file.ContentSize()) {}

void TBuffer::SetContent(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > content_.size()) file_.RaiseCorruptBuffer();
  const auto end = std::copy(bytes.begin(), bytes.end(), content_.begin());
  // A shorter input zero-fills the tail: 3 bytes into 8 leave 5 zeros.
  std::fill(end, content_.end(), 0);
  SetDirty(true);
}

void TBuffer::GetContent(std::span<std::uint8_t> dest) const {
  // A dest longer than the content keeps its tail untouched.
  std::copy_n(content_.begin(), std::min(dest.size(), content_.size()), dest.begin());
}

void TBuffer::CopyFrom(const TBuffer& other) {
  number_ = other.number_;
  content_ = other.content_;
  SetDirty(other.dirty_);
}

void TBuffer::Reset(std::uint32_t number) {
  number_ = number;
  std::fill(content_.begin(), content_.end(), 0);
  SetDirty(false);
}

void TBuffer::LoadFromDisk(std::span<std::uint8_t> slotBytes) {
  // The cipher works in place, so the caller's slotBytes end up plain.
  file_.Cipher().DecipherBuffer(slotBytes);
  TakeSlotBytes(slotBytes);
  SetDirty(false);
}

void TBuffer::SaveToDisk(std::span<std::uint8_t> slotBytes) const {
  MakeSlotBytes(slotBytes);
  file_.Cipher().EncipherBuffer(slotBytes);
}

bool TBuffer::Equals(const TBuffer& other) const { return content_ == other.content_; }

bool TBuffer::EqualsBytes(std::span<const std::uint8_t> bytes) const {
  // A length that differs from the content length compares unequal.
  return std::equal(content_.begin(), content_.end(), bytes.begin(), bytes.end());
}

void TBuffer::TakeSlotBytes(std::span<const std::uint8_t> plain) {
  // Slot bytes beyond the content are ignored. A short slot leaves the rest of the content as it
  // was.
  std::copy_n(plain.begin(), std::min(plain.size(), content_.size()), content_.begin());
}

void TBuffer::MakeSlotBytes(std::span<std::uint8_t> plain) const {
  const auto end = std::copy_n(content_.begin(), std::min(plain.size(), content_.size()), plain.begin());
  std::fill(end, plain.end(), 0);
}

void TBuffer::SetDirty(bool dirty) noexcept {
  // Refiling only happens on a real change of the flag.
  if (dirty_ == dirty) return;
  dirty_ = dirty;
  if (directory_ != nullptr) directory_->Refile(*this);
}

void TBuffer::AddPin() noexcept {
  ++pinCount_;
  // Droppability changes only when the count goes from 0 to 1, so only that step refiles the
  // buffer.
  if (pinCount_ == 1 && directory_ != nullptr) directory_->Refile(*this);
}

void TBuffer::DropPin() noexcept {
  // A drop without a pin is ignored, so the count never wraps.
  if (pinCount_ == 0) return;
  --pinCount_;
  if (pinCount_ == 0 && directory_ != nullptr) directory_->Refile(*this);
}

TBufferPin& TBufferPin::operator=(TBufferPin&& other) noexcept {
  // On self-assignment, Release would otherwise give up the very pin being kept.
  if (this != &other) {
    Release();
    buffer_ = other.buffer_;
    other.buffer_ = nullptr;
  }
  return *this;
}

void TBufferPin::Release() noexcept {
  if (buffer_ == nullptr) return;
  buffer_->File().ReleaseBuffer(*buffer_);
  // Clearing the pointer makes a second Release, or the destructor, do nothing.
  buffer_ = nullptr;
}

}  // namespace kura
