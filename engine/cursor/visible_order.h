#pragma once

#include "engine/common/records_bitmap.h"
#include "engine/cursor/index_order_view.h"

namespace kura {

// An index order seen through a set of visible records: moves skip the entries of records
// outside the set. Ordinals stay those of the index (within its range); Count is the size
// of the set. The set belongs to the cursor; records that fail the record check leave it.
class TVisibleOrder final : public TIndexOrderView {
 public:
  // Both must outlive the order.
  TVisibleOrder(TIndexOrder& index, TRecordsBitmap& visible) : TIndexOrderView(index), visible_(visible) {}

  TOrderPosition First() override { return Skip(index_.First(), true); }
  TOrderPosition Last() override { return Skip(index_.Last(), false); }
  TOrderPosition Step(const TOrderPosition& from, bool forward) override {
    return Skip(index_.Step(from, forward), forward);
  }
  TOrderPosition Move(const TOrderPosition& from, std::int32_t count) override;
  // The visible record with that index ordinal, or the next visible one.
  TOrderPosition AtOrdinal(std::uint32_t ordinal) override { return Skip(index_.AtOrdinal(ordinal), true); }
  std::uint32_t Count() override { return static_cast<std::uint32_t>(visible_.CountSet()); }
  std::uint32_t ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) override;
  // The visible ones among the records the index reaches next.
  std::vector<std::uint32_t> ScanAhead(const TOrderPosition& position, bool forward, std::uint32_t limit) override;
  void Forget(const TOrderPosition& position) override;

  // A bookmark whose record is hidden leads to the next visible record, else the previous.
  TOrderSeek Find(std::span<const std::uint8_t> bookmark) override;

 private:
  bool Visible(const TOrderPosition& position) const {
    return visible_.Test(static_cast<std::int32_t>(position.record));
  }
  // From `position` on in the direction, the first visible one.
  TOrderPosition Skip(TOrderPosition position, bool forward);

  TRecordsBitmap& visible_;
};

}  // namespace kura
