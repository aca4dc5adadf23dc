#pragma once

#include <cstdint>
#include <map>

namespace kura {

// The byte ranges locked through one file by this process, ordered by start (a transaction
// may hold a lock per record it wrote, so every operation is logarithmic). Held ranges
// never overlap: a range that shares a byte with a held one is refused, whichever session
// asks, just as another process would be refused.
class TLockedRanges {
 public:
  // Adds the `length` bytes at `start` unless the range is empty, reaches past the
  // largest 64-bit offset or overlaps a held range.
  bool Insert(std::int64_t start, std::int64_t length);

  // Removes the range held with exactly this start and length.
  bool Remove(std::int64_t start, std::int64_t length);

  // True when the range is non-empty and its last byte is a valid 64-bit offset.
  static bool IsValidRange(std::int64_t start, std::int64_t length) noexcept;

  bool Empty() const noexcept { return ranges_.empty(); }
  void Clear() noexcept { ranges_.clear(); }

 private:
  // Start to last byte (inclusive, so a range ending at the largest offset does not overflow).
  std::map<std::int64_t, std::int64_t> ranges_;
};

}  // namespace kura
