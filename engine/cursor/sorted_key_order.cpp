/*
 * Holds a filtered order's visible records as a vector sorted by key, so moving means changing a
 * place in the vector. Each call finds a position's place again by its record number, because
 * Forget erases entries and shifts the places after them. At looks up an entry's index entry with
 * Seek only when it builds a position.
 */
#include "engine/cursor/sorted_key_order.h"

#include <algorithm>

namespace kura {

TSortedKeyOrder::TSortedKeyOrder(TIndexOrder& index, std::vector<TEntry> entries)
    : TIndexOrderView(index), entries_(std::move(entries)) {
  // LowerBound and Find binary-search this sort, so they must use the same bookmark comparison.
  std::ranges::sort(entries_, [&](const TEntry& a, const TEntry& b) { return index_.CompareBookmarks(a.key, b.key) < 0; });
}

TOrderPosition TSortedKeyOrder::At(std::size_t place) {
  if (place >= entries_.size()) return {};
  const TEntry& entry = entries_[place];
  // The key is sought at its full length, so only a match of the whole key counts as exact.
  const TOrderSeek seek = index_.Seek(entry.key, entry.key.size());
  // A key that left the index keeps its record number: the record check then fails it.
  return {.record = entry.record, .entry = seek.exact ? seek.position.entry : TIndexPosition{}};
}

std::size_t TSortedKeyOrder::LowerBound(std::span<const std::uint8_t> key) const {
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                      [&](const TEntry& entry, std::span<const std::uint8_t> sought) {
                                        return index_.CompareBookmarks(entry.key, sought) < 0;
                                      });
  return static_cast<std::size_t>(found - entries_.begin());
}

std::size_t TSortedKeyOrder::PlaceOf(const TOrderPosition& position) const {
  // A linear scan by record number: each move, scan or forget costs one pass over the list.
  const auto found = std::ranges::find(entries_, position.record, &TEntry::record);
  return static_cast<std::size_t>(found - entries_.begin());
}

TOrderPosition TSortedKeyOrder::Move(const TOrderPosition& from, std::int32_t count) {
  const std::size_t place = PlaceOf(from);
  if (place == entries_.size()) return {};
  // The target is computed in 64 bits so a negative count cannot wrap. From place 2 a count of -3
  // gives -1, which yields an empty position; a target past the end gets an empty position from
  // At.
  const std::int64_t target = static_cast<std::int64_t>(place) + count;
  if (target < 0) return {};
  return At(static_cast<std::size_t>(target));
}

TOrderPosition TSortedKeyOrder::AtOrdinal(std::uint32_t ordinal) {
  const TOrderPosition position = index_.AtOrdinal(ordinal);
  if (!position.Valid()) return {};
  // The ordinal counts entries of the whole index. Its key then selects the first listed entry at
  // or after that key, so a hidden ordinal lands on the next visible record.
  return At(LowerBound(index_.Index().Tree().KeyAt(position.entry)));
}

std::vector<std::uint32_t> TSortedKeyOrder::ScanAhead(const TOrderPosition& position, bool forward,
                                                      std::uint32_t limit) {
  std::vector<std::uint32_t> records;
  const std::size_t place = PlaceOf(position);
  for (std::size_t i = 1; i <= limit && place != entries_.size(); ++i) {
    // Backward, the loop stops once i passes the place: from place 2 it gives places 1 and 0 and
    // then stops.
    if (forward ? place + i >= entries_.size() : i > place) break;
    records.push_back(entries_[forward ? place + i : place - i].record);
  }
  return records;
}

void TSortedKeyOrder::Forget(const TOrderPosition& position) {
  const std::size_t place = PlaceOf(position);
  if (place != entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(place));
}

TOrderSeek TSortedKeyOrder::Find(std::span<const std::uint8_t> bookmark) {
  const std::size_t place = LowerBound(bookmark);
  // A bookmark above every listed key gives the last entry with after false. An empty list gives
  // an empty position.
  if (place == entries_.size()) return {.position = Last(), .after = false};
  const bool exact = index_.CompareBookmarks(entries_[place].key, bookmark) == 0;
  return {.position = At(place), .exact = exact, .after = true};
}

}  // namespace kura
