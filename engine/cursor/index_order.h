#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/cursor/cursor_order.h"
#include "engine/cursor/table_index.h"

namespace kura {

// The key order of one index: positions are leaf entries, ordinals come from the subtree
// counts (an index without counts is walked instead), bookmarks are full keys. A range
// limits the order to the entries between two keys: ordinals then count from the first
// of them.
class TIndexOrder final : public TCursorOrder {
 public:
  explicit TIndexOrder(std::unique_ptr<TTableIndex> index) : index_(std::move(index)) {}

  TTableIndex& Index() noexcept { return *index_; }
  const TTableIndex& Index() const noexcept { return *index_; }
  bool KeepsCounts() const noexcept { return !index_->Descriptor().noCounts; }

  // Limits the order to the keys of `range` (none: every entry). Needs subtree counts
  // (std::logic_error). The range's first and last entries are found at once and again by
  // FindBounds.
  void SetRange(std::optional<TKeyRange> range);
  const std::optional<TKeyRange>& Range() const noexcept { return range_; }
  // After changes to the index: the range's first and last entries found again.
  void FindBounds();
  // Whether `key` lies in the range (always without one).
  bool InRange(std::span<const std::uint8_t> key) const;
  // From `from` (included) in the direction, the first position within the range whose
  // record is in `records`; none when there is none.
  TOrderPosition FindInSet(const TOrderPosition& from, bool forward, const TRecordsBitmap& records);
  // The position's ordinal counted from the range's first entry; 0 without counts.
  std::uint32_t OrdinalOf(const TOrderPosition& position) const;

  TOrderPosition First() override;
  TOrderPosition Last() override;
  TOrderPosition Step(const TOrderPosition& from, bool forward) override;
  // One step along the leaves; further with subtree counts one descent to the target
  // ordinal, else entry by entry.
  TOrderPosition Move(const TOrderPosition& from, std::int32_t count) override;
  TOrderPosition AtOrdinal(std::uint32_t ordinal) override;
  std::uint32_t Count() override;
  // Following entries (preceding ones backwards) with consecutive record numbers.
  std::uint32_t ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) override;
  // The records of the entries that follow on the position's leaf.
  std::vector<std::uint32_t> ScanAhead(const TOrderPosition& position, bool forward, std::uint32_t limit) override;
  // Entries stay in the index; the record check skips them again next time.
  void Forget(const TOrderPosition&) override {}

  // The record's key.
  std::vector<std::uint8_t> BookmarkOf(std::span<const std::uint8_t> record, std::uint32_t recordNumber) const override;
  std::size_t BookmarkSize() const override { return index_->KeySize(); }
  int CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const override;
  // A key that is gone leads to the first greater entry, else to the last entry.
  TOrderSeek Find(std::span<const std::uint8_t> bookmark) override;

  // The first entry whose key is >= `key` (none past the last), and whether its first
  // `matchLength` key bytes equal the key's. Within a range, a key below it leads to the
  // range's first entry, one above it to its last.
  TOrderSeek Seek(std::span<const std::uint8_t> key, std::size_t matchLength);

 private:
  TOrderPosition PositionOf(const TIndexPosition& entry) const;
  void CheckKey(std::span<const std::uint8_t> key) const;

  // The entry with that ordinal when it lies in the range.
  TOrderPosition Within(const TIndexPosition& entry) const;

  std::unique_ptr<TTableIndex> index_;
  std::optional<TKeyRange> range_;
  // Ordinals of the range's first and last entries; last < first when it is empty.
  std::uint32_t first_ = 1;
  std::uint32_t last_ = 0;
};

}  // namespace kura
