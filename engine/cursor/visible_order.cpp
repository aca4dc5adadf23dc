/*
 * Each move lets the index move first and then skips the entries whose record is not in the
 * visible bitmap. Skip, built on the index's FindInSet, does that skip, and the moves, Find and
 * AtOrdinal go through it. ReadAheadRun and ScanAhead trim what the index reports to the visible
 * records.
 */
#include "engine/cursor/visible_order.h"

#include <algorithm>

namespace kura {

TOrderPosition TVisibleOrder::Skip(TOrderPosition position, bool forward) {
  // An invalid position passes through unchanged, so a move off either end stays invalid.
  if (!position.Valid() || Visible(position)) return position;
  return index_.FindInSet(position, forward, visible_);
}

TOrderPosition TVisibleOrder::Move(const TOrderPosition& from, std::int32_t count) {
  TOrderPosition position = from;
  // Steps one entry at a time toward zero and stops early at an invalid position; with count 0,
  // `from` comes back unchanged, and with count -3 the loop runs with left at -3, -2 and -1.
  for (std::int32_t left = count; left != 0 && position.Valid(); left += count > 0 ? -1 : 1) {
    position = Step(position, count > 0);
  }
  return position;
}

std::uint32_t TVisibleOrder::ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) {
  // Hidden records in the run are read for nothing; the run stops before the first.
  const std::uint32_t run = index_.ReadAheadRun(position, forward, limit);
  std::uint32_t visibleRun = 1;
  // Counts the position's own record and then neighbouring record numbers until one is hidden;
  // with an index run of 4 from record 10 and record 12 hidden, 10 and 11 give 2.
  for (std::int32_t record = static_cast<std::int32_t>(position.record); visibleRun < run; ++visibleRun) {
    record += forward ? 1 : -1;
    if (!visible_.Test(record)) break;
  }
  return visibleRun;
}

std::vector<std::uint32_t> TVisibleOrder::ScanAhead(const TOrderPosition& position, bool forward,
                                                    std::uint32_t limit) {
  std::vector<std::uint32_t> records = index_.ScanAhead(position, forward, limit);
  std::erase_if(records, [&](std::uint32_t record) { return !visible_.Test(static_cast<std::int32_t>(record)); });
  return records;
}

// Taking the record out of the shared set makes every later move skip it and lowers Count.
void TVisibleOrder::Forget(const TOrderPosition& position) {
  const auto record = static_cast<std::int32_t>(position.record);
  if (visible_.Test(record)) visible_.Exclude(record);
}

TOrderSeek TVisibleOrder::Find(std::span<const std::uint8_t> bookmark) {
  TOrderSeek seek = index_.Find(bookmark);
  if (!seek.position.Valid() || Visible(seek.position)) return seek;
  const TOrderPosition start = seek.position;
  // After a hit or a position past the bookmark, the next visible record is tried first; when
  // there is none, or otherwise, the previous visible one is returned with after false.
  if (seek.after || seek.exact) {
    if (const TOrderPosition next = Skip(start, true); next.Valid()) return {.position = next, .after = true};
  }
  return {.position = Skip(start, false), .after = false};
}

}  // namespace kura
