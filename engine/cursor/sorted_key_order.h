#pragma once

#include <cstdint>
#include <vector>

#include "engine/cursor/index_order_view.h"

namespace kura {

// The few visible records of a filtered index order, held as their keys in key order: moves
// walk the list, and each key is found in the index only when the cursor lands on it,
// instead of skipping through long runs of hidden entries.
class TSortedKeyOrder final : public TIndexOrderView {
 public:
  // One visible record: its key in the index and its record number.
  struct TEntry {
    std::vector<std::uint8_t> key;
    std::uint32_t record = 0;
  };

  // `entries` in any order; `index` must outlive the order.
  TSortedKeyOrder(TIndexOrder& index, std::vector<TEntry> entries);

  TOrderPosition First() override { return At(0); }
  TOrderPosition Last() override { return entries_.empty() ? TOrderPosition{} : At(entries_.size() - 1); }
  TOrderPosition Step(const TOrderPosition& from, bool forward) override { return Move(from, forward ? 1 : -1); }
  TOrderPosition Move(const TOrderPosition& from, std::int32_t count) override;
  // The record with that index ordinal, or the next one in the list.
  TOrderPosition AtOrdinal(std::uint32_t ordinal) override;
  std::uint32_t Count() override { return static_cast<std::uint32_t>(entries_.size()); }
  std::uint32_t ReadAheadRun(const TOrderPosition&, bool, std::uint32_t) override { return 1; }
  // The records of the list's next entries.
  std::vector<std::uint32_t> ScanAhead(const TOrderPosition& position, bool forward, std::uint32_t limit) override;
  void Forget(const TOrderPosition& position) override;

  // The first entry >= the key; past the last, the last entry (before the place sought).
  TOrderSeek Find(std::span<const std::uint8_t> bookmark) override;

 private:
  // The position of the n-th entry, its index entry found by its key.
  TOrderPosition At(std::size_t place);
  // The place of the first entry whose key is >= `key`.
  std::size_t LowerBound(std::span<const std::uint8_t> key) const;
  // The place of the position's record; the list's size when it is not there.
  std::size_t PlaceOf(const TOrderPosition& position) const;

  std::vector<TEntry> entries_;
};

}  // namespace kura
