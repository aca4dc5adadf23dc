/*
 * Keeps held ranges as first byte mapped to last byte, so an overlap check needs only the two
 * neighbours of the new start.
 */
#include "engine/storage/files/locked_ranges.h"

#include <iterator>
#include <limits>

namespace kura {

bool TLockedRanges::IsValidRange(std::int64_t start, std::int64_t length) noexcept {
  // Overflow-free form of start + length - 1 <= max: start kMax passes with length 1 (0 <= 0) and
  // fails with length 2.
  return start >= 0 && length > 0 && length - 1 <= std::numeric_limits<std::int64_t>::max() - start;
}

bool TLockedRanges::Insert(std::int64_t start, std::int64_t length) {
  if (!IsValidRange(start, length)) return false;
  const std::int64_t last = start + (length - 1);
  const auto next = ranges_.upper_bound(start);
  // The next range overlaps if it starts at or before the new last byte; the previous one overlaps
  // if it ends at or after the new start.
  if (next != ranges_.end() && next->first <= last) return false;
  if (next != ranges_.begin() && std::prev(next)->second >= start) return false;
  ranges_.emplace_hint(next, start, last);
  return true;
}

bool TLockedRanges::Remove(std::int64_t start, std::int64_t length) {
  if (!IsValidRange(start, length)) return false;
  const auto held = ranges_.find(start);
  if (held == ranges_.end() || held->second != start + (length - 1)) return false;
  ranges_.erase(held);
  return true;
}

}  // namespace kura
