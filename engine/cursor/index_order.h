#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/cursor/cursor_order.h"
#include "engine/cursor/table_index.h"

namespace kura {

// The key order of one index: positions are leaf entries, ordinals come from the subtree
// counts (an index without counts is walked instead), bookmarks are full keys.
class TIndexOrder final : public TCursorOrder {
 public:
  explicit TIndexOrder(std::unique_ptr<TTableIndex> index) : index_(std::move(index)) {}

  TTableIndex& Index() noexcept { return *index_; }
  const TTableIndex& Index() const noexcept { return *index_; }
  bool KeepsCounts() const noexcept { return !index_->Descriptor().noCounts; }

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
  // `matchLength` key bytes equal the key's.
  TOrderSeek Seek(std::span<const std::uint8_t> key, std::size_t matchLength);

 private:
  TOrderPosition PositionOf(const TIndexPosition& entry) const;
  void CheckKey(std::span<const std::uint8_t> key) const;

  std::unique_ptr<TTableIndex> index_;
};

}  // namespace kura
