/*
 * Walks the physical record slots through the cursor's visible-record bitmap: every move is a
 * FindNext or FindPrior on it, and a position holds the slot number as its record. Bookmarks are
 * that number in 4 little-endian bytes and compare numerically. Forget takes a record out of the
 * bitmap, so later walks skip it.
 */
#include "engine/cursor/natural_order.h"

#include <algorithm>
#include <stdexcept>

#include "engine/common/byte_codec.h"

namespace kura {
namespace {

// Any size but 4 throws, so CompareBookmarks and Find reject a bookmark of another size.
std::uint32_t RecordOfBookmark(std::span<const std::uint8_t> bookmark) {
  if (bookmark.size() != TNaturalOrder::kBookmarkSize) throw std::invalid_argument("a natural-order bookmark has 4 bytes");
  return ReadLE<std::uint32_t>(bookmark.data());
}

}  // namespace

TOrderPosition TNaturalOrder::Found(std::int32_t position, bool found) const {
  return found ? TOrderPosition{.record = static_cast<std::uint32_t>(position)} : TOrderPosition{};
}

// The searches below move `position`, so each runs before Found reads it: the order in
// which a call's arguments are evaluated is unspecified.

TOrderPosition TNaturalOrder::First() {
  std::int32_t position = 0;
  const bool found = visible_.FindNext(position);
  return Found(position, found);
}

TOrderPosition TNaturalOrder::Last() {
  std::int32_t position = visible_.Size() + 1;
  const bool found = visible_.FindPrior(position);
  return Found(position, found);
}

TOrderPosition TNaturalOrder::Step(const TOrderPosition& from, bool forward) {
  return Move(from, forward ? 1 : -1);
}

TOrderPosition TNaturalOrder::Move(const TOrderPosition& from, std::int32_t count) {
  // A zero count returns `from` unchanged, even when that record is no longer visible.
  if (count == 0) return from;
  auto position = static_cast<std::int32_t>(from.record);
  const bool found = count > 0 ? visible_.FindNext(position, count) : visible_.FindPrior(position, -count);
  return Found(position, found);
}

TOrderPosition TNaturalOrder::AtOrdinal(std::uint32_t ordinal) {
  if (ordinal == 0 || ordinal > Count()) return {};
  std::int32_t position = 0;
  const bool found = visible_.FindNext(position, static_cast<std::int32_t>(ordinal));
  return Found(position, found);
}

std::uint32_t TNaturalOrder::Count() { return static_cast<std::uint32_t>(visible_.CountSet()); }

std::vector<std::uint32_t> TNaturalOrder::ScanAhead(const TOrderPosition& position, bool forward,
                                                    std::uint32_t limit) {
  std::vector<std::uint32_t> records;
  // Starts past the position, not at it, and stops after `limit` records or at the end of the
  // bitmap.
  for (auto at = static_cast<std::int32_t>(position.record);
       records.size() < limit && (forward ? visible_.FindNext(at) : visible_.FindPrior(at));) {
    records.push_back(static_cast<std::uint32_t>(at));
  }
  return records;
}

// Counts the position itself as a run of 1. It widens the run over slots, gaps included, while
// each next visible record keeps span <= limit and gaps at most a quarter of span. For example,
// forward from 10 with limit 8 and 11, 12, 15 visible: 11 gives span 2 and gaps 0; 12 gives span 3
// and gaps 0; 15 gives span 6 and gaps 6 - 4 = 2, and 2 * 4 > 6, so the run stays 3.
std::uint32_t TNaturalOrder::ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) {
  const auto start = static_cast<std::int32_t>(position.record);
  std::uint32_t run = 1;
  std::uint32_t taken = 1;
  for (std::int32_t at = start; run < limit;) {
    std::int32_t next = at;
    if (!(forward ? visible_.FindNext(next) : visible_.FindPrior(next))) break;
    const auto span = static_cast<std::uint32_t>(forward ? next - start : start - next) + 1;
    const std::uint32_t gaps = span - (taken + 1);
    if (span > limit || gaps * 4 > span) break;
    run = span;
    ++taken;
    at = next;
  }
  return run;
}

void TNaturalOrder::Forget(const TOrderPosition& position) {
  if (visible_.Test(static_cast<std::int32_t>(position.record))) visible_.Exclude(static_cast<std::int32_t>(position.record));
}

std::vector<std::uint8_t> TNaturalOrder::BookmarkOf(std::span<const std::uint8_t>, std::uint32_t recordNumber) const {
  std::vector<std::uint8_t> bookmark(kBookmarkSize);
  WriteLE<std::uint32_t>(bookmark.data(), recordNumber);
  return bookmark;
}

int TNaturalOrder::CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const {
  const std::uint32_t left = RecordOfBookmark(a);
  const std::uint32_t right = RecordOfBookmark(b);
  return left < right ? -1 : (left > right ? 1 : 0);
}

TOrderSeek TNaturalOrder::Find(std::span<const std::uint8_t> bookmark) {
  // Numbers beyond the slots sort after the last one.
  const auto slots = static_cast<std::uint32_t>(visible_.Size());
  // For example, with 100 slots a bookmark of 250 is clamped to 101, past every slot, so the
  // nearest visible record before it is the last one.
  const auto place = static_cast<std::int32_t>(std::min(RecordOfBookmark(bookmark), slots + 1));
  if (visible_.Test(place)) return {.position = Found(place, true), .exact = true};
  std::int32_t before = place;
  if (visible_.FindPrior(before)) return {.position = Found(before, true), .after = false};
  std::int32_t after = place;
  const bool found = visible_.FindNext(after);
  return {.position = Found(after, found), .after = true};
}

}  // namespace kura
