#include "engine/cursor/index_order.h"

#include <stdexcept>

namespace kura {

TOrderPosition TIndexOrder::PositionOf(const TIndexPosition& entry) const {
  if (!entry.Valid()) return {};
  // An entry without a record is a damaged page.
  if (entry.recordNumber == 0) index_->Tree().File().RaiseCorruptBuffer();
  return {.record = entry.recordNumber, .entry = entry};
}

void TIndexOrder::CheckKey(std::span<const std::uint8_t> key) const {
  if (key.size() != index_->KeySize()) throw std::invalid_argument("a key of the active index has its key size");
}

TOrderPosition TIndexOrder::First() { return PositionOf(index_->Tree().First()); }

TOrderPosition TIndexOrder::Last() { return PositionOf(index_->Tree().Last()); }

TOrderPosition TIndexOrder::Step(const TOrderPosition& from, bool forward) {
  return PositionOf(forward ? index_->Tree().Next(from.entry) : index_->Tree().Prior(from.entry));
}

TOrderPosition TIndexOrder::Move(const TOrderPosition& from, std::int32_t count) {
  if (count == 1 || count == -1) return Step(from, count > 0);
  if (KeepsCounts() && from.entry.ordinal != 0) {
    const std::int64_t target = std::int64_t{from.entry.ordinal} + count;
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
  if (KeepsCounts()) return PositionOf(index_->Tree().GotoOrdinal(ordinal));
  if (ordinal == 0) return {};
  return Move(First(), static_cast<std::int32_t>(ordinal - 1));
}

std::uint32_t TIndexOrder::Count() { return index_->Tree().EntryTotal(); }

std::uint32_t TIndexOrder::ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) {
  return index_->Tree().CountRun(position.entry, forward, limit);
}

std::vector<std::uint32_t> TIndexOrder::ScanAhead(const TOrderPosition& position, bool forward, std::uint32_t limit) {
  return index_->Tree().RecordsAheadOnLeaf(position.entry, forward, limit);
}

std::vector<std::uint8_t> TIndexOrder::BookmarkOf(std::span<const std::uint8_t> record, std::uint32_t) const {
  return index_->KeyOf(record);
}

int TIndexOrder::CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const {
  CheckKey(a);
  CheckKey(b);
  return index_->Compare(a, b, index_->KeySize());
}

TOrderSeek TIndexOrder::Find(std::span<const std::uint8_t> bookmark) {
  TOrderSeek seek = Seek(bookmark, index_->KeySize());
  if (!seek.position.Valid()) seek = {.position = Last(), .after = false};
  return seek;
}

TOrderSeek TIndexOrder::Seek(std::span<const std::uint8_t> key, std::size_t matchLength) {
  CheckKey(key);
  const TIndexSeek seek = index_->Tree().Seek(key);
  const TOrderPosition position = PositionOf(seek.position);
  if (!position.Valid()) return {};
  const bool exact = seek.found || (matchLength < index_->KeySize() &&
                                    index_->Compare(index_->Tree().KeyAt(seek.position), key, matchLength) == 0);
  return {.position = position, .exact = exact};
}

}  // namespace kura
