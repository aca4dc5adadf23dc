#pragma once

#include <cstdint>

#include "engine/common/records_bitmap.h"
#include "engine/cursor/cursor_order.h"

namespace kura {

// The physical order of the record slots, through the set of visible records: moving is
// finding the next or previous record of the set. The set belongs to the cursor, which
// fills it; records that fail the record check are taken out of it.
class TNaturalOrder final : public TCursorOrder {
 public:
  static constexpr std::size_t kBookmarkSize = 4;

  explicit TNaturalOrder(TRecordsBitmap& visible) : visible_(visible) {}

  TOrderPosition First() override;
  TOrderPosition Last() override;
  TOrderPosition Step(const TOrderPosition& from, bool forward) override;
  TOrderPosition Move(const TOrderPosition& from, std::int32_t count) override;
  TOrderPosition AtOrdinal(std::uint32_t ordinal) override;
  std::uint32_t Count() override;
  // Following visible records (preceding ones backwards), gaps included as long as they
  // make up at most a quarter of the slots read.
  std::uint32_t ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) override;
  // The visible records a scan reaches next after the position (before it backwards).
  std::vector<std::uint32_t> ScanAhead(const TOrderPosition& position, bool forward, std::uint32_t limit) override;
  void Forget(const TOrderPosition& position) override;

  // The record number, 4 bytes little-endian.
  std::vector<std::uint8_t> BookmarkOf(std::span<const std::uint8_t> record, std::uint32_t recordNumber) const override;
  std::size_t BookmarkSize() const override { return kBookmarkSize; }
  int CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const override;
  // A record that is no longer visible leads to the nearest visible one before it, else
  // to the nearest after it.
  TOrderSeek Find(std::span<const std::uint8_t> bookmark) override;

 private:
  // From a bitmap position: 0 before the first record, Size() + 1 after the last.
  TOrderPosition Found(std::int32_t position, bool found) const;

  TRecordsBitmap& visible_;
};

}  // namespace kura
