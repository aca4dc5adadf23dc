#include "engine/storage/files/locked_ranges.h"

#include <algorithm>
#include <limits>

namespace kura {

bool TLockedRanges::IsValidRange(std::int64_t start, std::int64_t length) noexcept {
  return start >= 0 && length > 0 && length - 1 <= std::numeric_limits<std::int64_t>::max() - start;
}

bool TLockedRanges::Insert(std::int64_t start, std::int64_t length) {
  if (!IsValidRange(start, length)) return false;
  const TRange range{start, start + (length - 1)};
  const auto next = std::upper_bound(ranges_.begin(), ranges_.end(), start,
                                     [](std::int64_t value, const TRange& held) { return value < held.start; });
  if (next != ranges_.end() && next->start <= range.last) return false;
  if (next != ranges_.begin() && std::prev(next)->last >= range.start) return false;
  ranges_.insert(next, range);
  return true;
}

bool TLockedRanges::Remove(std::int64_t start, std::int64_t length) {
  if (!IsValidRange(start, length)) return false;
  const auto held = std::lower_bound(ranges_.begin(), ranges_.end(), start,
                                     [](const TRange& range, std::int64_t value) { return range.start < value; });
  if (held == ranges_.end() || held->start != start || held->last != start + (length - 1)) return false;
  ranges_.erase(held);
  return true;
}

}  // namespace kura
