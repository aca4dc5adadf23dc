/*
 * TBufferTable maps slot numbers to owned buffers by open addressing. The table size is a power of
 * two: 16 at the first insert, then doubling whenever an insert would push it past half full.
 * Because the table is never full, every probe ends at an empty place. Removal shifts later
 * entries of the probe run back into the freed place, so no markers are left behind.
 */
#include "engine/storage/cache/buffer_table.h"

#include <cassert>
#include <utility>

namespace kura {
namespace {

constexpr unsigned kFirstBits = 4;

}  // namespace

std::size_t TBufferTable::HomeOf(std::uint32_t number) const noexcept {
  // Fibonacci hashing: consecutive numbers land far apart.
  return static_cast<std::size_t>((std::uint64_t{number} * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
}

std::size_t TBufferTable::PlaceOf(std::uint32_t number) const noexcept {
  std::size_t place = HomeOf(number);
  while (entries_[place].buffer != nullptr && entries_[place].number != number) place = Next(place);
  return place;
}

TBuffer* TBufferTable::Find(std::uint32_t number) const noexcept {
  // Before the first Insert, entries_ is empty, so this check keeps PlaceOf off it.
  if (size_ == 0) return nullptr;
  return entries_[PlaceOf(number)].buffer.get();
}

void TBufferTable::Insert(std::unique_ptr<TBuffer> buffer) {
  // With 16 places the 8th insert still fits (16 is not above 16); the 9th needs 18 and doubles
  // the table to 32.
  if (2 * (size_ + 1) > entries_.size()) Grow();
  const std::uint32_t number = buffer->Number();
  TEntry& entry = entries_[PlaceOf(number)];
  // Inserting a number that is already held is a precondition violation.
  assert(entry.buffer == nullptr);
  entry = {.number = number, .buffer = std::move(buffer)};
  ++size_;
}

std::unique_ptr<TBuffer> TBufferTable::Remove(std::uint32_t number) noexcept {
  std::size_t hole = PlaceOf(number);
  assert(entries_[hole].buffer != nullptr);
  std::unique_ptr<TBuffer> removed = std::move(entries_[hole].buffer);
  --size_;
  // Every entry of the run after the hole whose home does not lie between the hole and
  // its place would not be found past the hole: it moves into it.
  for (std::size_t place = Next(hole); entries_[place].buffer != nullptr; place = Next(place)) {
    const std::size_t home = HomeOf(entries_[place].number);
    // An entry stays put when its home lies cyclically in (hole, place]. With 16 places, hole 14
    // and place 1: home 15 stays, while home 13 moves into 14.
    const bool reachable = hole <= place ? (hole < home && home <= place) : (hole < home || home <= place);
    if (reachable) continue;
    entries_[hole] = std::move(entries_[place]);
    hole = place;
  }
  return removed;
}

std::vector<std::unique_ptr<TBuffer>> TBufferTable::TakeAll() noexcept {
  std::vector<std::unique_ptr<TBuffer>> taken;
  taken.reserve(size_);
  for (TEntry& entry : entries_) {
    if (entry.buffer != nullptr) taken.push_back(std::move(entry.buffer));
  }
  // entries_ keeps its size with every place now empty, so the table is reused without growing.
  size_ = 0;
  return taken;
}

void TBufferTable::Grow() {
  std::vector<TEntry> old = std::move(entries_);
  bits_ = old.empty() ? kFirstBits : bits_ + 1;
  entries_ = std::vector<TEntry>(std::size_t{1} << bits_);
  for (TEntry& entry : old) {
    // Homes depend on bits_, so every entry is placed again rather than copied to its old place.
    if (entry.buffer != nullptr) entries_[PlaceOf(entry.number)] = std::move(entry);
  }
}

}  // namespace kura
