#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/cache/buffer.h"

namespace kura {

// The buffers of one cache by number: open addressing with linear probing over a
// power-of-two table kept at most half full, the number stored beside each buffer so
// that a probe touches one array only. Removal moves the entries after a freed place
// back instead of leaving markers, so lookups never slow down with use.
class TBufferTable {
 public:
  std::size_t Size() const noexcept { return size_; }
  // The buffer of `number`, or null.
  TBuffer* Find(std::uint32_t number) const noexcept;
  // Adds a buffer whose number is not held yet.
  void Insert(std::unique_ptr<TBuffer> buffer);
  // Takes out the buffer of `number`, which must be held.
  std::unique_ptr<TBuffer> Remove(std::uint32_t number) noexcept;
  // Takes every buffer out, in no particular order.
  std::vector<std::unique_ptr<TBuffer>> TakeAll() noexcept;

 private:
  struct TEntry {
    std::uint32_t number = 0;
    std::unique_ptr<TBuffer> buffer;
  };

  std::size_t HomeOf(std::uint32_t number) const noexcept;
  std::size_t Next(std::size_t place) const noexcept { return (place + 1) & (entries_.size() - 1); }
  // The place holding `number`, or the empty place where it would go.
  std::size_t PlaceOf(std::uint32_t number) const noexcept;
  void Grow();

  std::vector<TEntry> entries_;
  std::size_t size_ = 0;
  // Bits of the table size: the home place is the top bits of the hashed number.
  unsigned bits_ = 0;
};

}  // namespace kura
