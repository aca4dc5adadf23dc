/*
 * Presents an index tree as a cursor's record order, optionally limited to a key range. With a
 * range, FindBounds turns the low and high keys into the tree ordinals first_ and last_, and
 * positions, counts and ordinals are then taken relative to those. An empty range is marked by
 * last_ < first_. Ranges need subtree counts, which SetRange requires. Positions pair a tree entry
 * with its record number, and bookmarks are the index keys of records.
 */
#include "engine/cursor/index_order.h"

#include <cstdint>
#include <stdexcept>

namespace kura {

TOrderPosition TIndexOrder::PositionOf(const TIndexPosition& entry) const {
  // An invalid entry maps to an empty position.
  if (!entry.Valid()) return {};
  // An entry without a record is a damaged page.
  if (entry.recordNumber == 0) index_->Tree().File().RaiseCorruptBuffer();
  return {.record = entry.recordNumber, .entry = entry};
}

void TIndexOrder::CheckKey(std::span<const std::uint8_t> key) const {
  if (key.size() != index_->KeySize()) throw std::invalid_argument("a key of the active index has its key size");
}

void TIndexOrder::SetRange(std::optional<TKeyRange> range) {
  if (range && !KeepsCounts()) throw std::logic_error("a range needs an index with subtree counts");
  range_ = std::move(range);
  FindBounds();
}

void TIndexOrder::FindBounds() {
  if (!range_) return;
  // 1 and 0 mark an empty range, which stays in place when low sorts above high.
  first_ = 1;
  last_ = 0;
  const std::size_t size = index_->KeySize();
  if (index_->Compare(range_->low, range_->high, size) > 0) return;
  TIndexTree& tree = index_->Tree();
  const TIndexSeek low = tree.Seek(range_->low);
  const TIndexSeek high = tree.Seek(range_->high);
  first_ = low.position.ordinal;
  // If the high key is not found, the seek lands past it, so the entry before is the last in
  // range. With a seek that lands on the first entry not below its key, keys 10,20,30,40,50 at
  // ordinals 1..5 and range 15..35 give first_ 2 and last_ 3.
  last_ = high.found ? high.position.ordinal : high.position.ordinal - 1;
}

bool TIndexOrder::InRange(std::span<const std::uint8_t> key) const {
  if (!range_) return true;
  const std::size_t size = index_->KeySize();
  return index_->Compare(key, range_->low, size) >= 0 && index_->Compare(key, range_->high, size) <= 0;
}

std::uint32_t TIndexOrder::OrdinalOf(const TOrderPosition& position) const {
  if (position.entry.ordinal == 0) return 0;
  // Relative to the range: entry ordinal 7 with first_ 5 is ordinal 3.
  return range_ ? position.entry.ordinal - first_ + 1 : position.entry.ordinal;
}

TOrderPosition TIndexOrder::FindInSet(const TOrderPosition& from, bool forward, const TRecordsBitmap& records) {
  // No limit when there is no range or no starting entry.
  std::uint32_t limit = UINT32_MAX;
  if (range_ && from.entry.ordinal != 0) {
    // Only the entries up to the range's end in the direction are looked at.
    if (from.entry.ordinal < first_ || from.entry.ordinal > last_) return {};
    // Forward from ordinal 6 with last_ 9, the limit is 4 entries (6 to 9). Backward from 6 with
    // first_ 2, it is 5.
    limit = forward ? last_ - from.entry.ordinal + 1 : from.entry.ordinal - first_ + 1;
  }
  return PositionOf(index_->Tree().FindInSet(from.entry, forward, records, limit));
}

TOrderPosition TIndexOrder::Within(const TIndexPosition& entry) const {
  // A step that leaves the range ends the order there.
  if (range_ && entry.Valid() && (entry.ordinal < first_ || entry.ordinal > last_)) return {};
  return PositionOf(entry);
}

TOrderPosition TIndexOrder::First() {
  if (range_) return last_ < first_ ? TOrderPosition{} : PositionOf(index_->Tree().GotoOrdinal(first_));
  return PositionOf(index_->Tree().First());
}

TOrderPosition TIndexOrder::Last() {
  if (range_) return last_ < first_ ? TOrderPosition{} : PositionOf(index_->Tree().GotoOrdinal(last_));
  return PositionOf(index_->Tree().Last());
}

TOrderPosition TIndexOrder::Step(const TOrderPosition& from, bool forward) {
  return Within(forward ? index_->Tree().Next(from.entry) : index_->Tree().Prior(from.entry));
}

TOrderPosition TIndexOrder::Move(const TOrderPosition& from, std::int32_t count) {
  // Single steps go entry by entry. Larger moves jump by ordinal when counts are kept and the
  // start has one, and otherwise walk step by step until the count is used up or the position runs
  // out.
  if (count == 1 || count == -1) return Step(from, count > 0);
  if (KeepsCounts() && from.entry.ordinal != 0) {
    const std::int64_t target = std::int64_t{OrdinalOf(from)} + count;
    // From relative ordinal 3, a move of -5 targets -2, which is outside the order, so the result
    // is empty.
    if (target < 1 || target > std::int64_t{Count()}) return {};
    return AtOrdinal(static_cast<std::uint32_t>(target));
  }
  TOrderPosition position = from;
  for (std::int32_t left = count; left != 0 && position.Valid(); left += count > 0 ? -1 : 1) {
    position = Step(position, count > 0);
  }
  return position;
}

TOrderPosition TIndexOrder::AtOrdinal(std::uint32_t ordinal) {
  if (ordinal == 0 || ordinal > Count()) return {};
  // Ordinals are 1-based within the range: ordinal 1 maps to first_.
  if (KeepsCounts()) return PositionOf(index_->Tree().GotoOrdinal(range_ ? first_ + ordinal - 1 : ordinal));
  return Move(First(), static_cast<std::int32_t>(ordinal - 1));
}

std::uint32_t TIndexOrder::Count() {
  if (range_) return last_ < first_ ? 0 : last_ - first_ + 1;
  // Without a range, the count is every entry of the tree.
  return index_->Tree().EntryTotal();
}

std::uint32_t TIndexOrder::ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) {
  return index_->Tree().CountRun(position.entry, forward, limit);
}

std::vector<std::uint32_t> TIndexOrder::ScanAhead(const TOrderPosition& position, bool forward, std::uint32_t limit) {
  return index_->Tree().RecordsAheadOnLeaf(position.entry, forward, limit);
}

std::vector<std::uint8_t> TIndexOrder::BookmarkOf(std::span<const std::uint8_t> record, std::uint32_t) const {
  // The record number is not needed, since the key alone places the record in this order.
  return index_->KeyOf(record);
}

int TIndexOrder::CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const {
  CheckKey(a);
  CheckKey(b);
  return index_->Compare(a, b, index_->KeySize());
}

TOrderSeek TIndexOrder::Find(std::span<const std::uint8_t> bookmark) {
  TOrderSeek seek = Seek(bookmark, index_->KeySize());
  // A key past the last entry falls back to the last position, which lies before the key.
  if (!seek.position.Valid()) seek = {.position = Last(), .after = false};
  return seek;
}

TOrderSeek TIndexOrder::Seek(std::span<const std::uint8_t> key, std::size_t matchLength) {
  CheckKey(key);
  const TIndexSeek seek = index_->Tree().Seek(key);
  const TOrderPosition position = PositionOf(seek.position);
  if (range_) {
    if (last_ < first_) return {};
    // A key below the range places at its first entry, after the key; a key beyond the range
    // places at its last entry.
    if (seek.position.ordinal < first_) return {.position = First(), .after = true};
    if (!position.Valid() || seek.position.ordinal > last_) return {.position = Last(), .after = false};
  }
  if (!position.Valid()) return {};
  // Exact when the tree holds the full key, or when matchLength is shorter than the key and the
  // first matchLength bytes of the entry found equal the key's. For example, with a key size of 10
  // and a matchLength of 4, only the first 4 bytes are compared.
  const bool exact = seek.found || (matchLength < index_->KeySize() &&
                                    index_->Compare(index_->Tree().KeyAt(seek.position), key, matchLength) == 0);
  return {.position = position, .exact = exact};
}

}  // namespace kura
