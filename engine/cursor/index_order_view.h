#pragma once

#include "engine/cursor/index_order.h"

namespace kura {

// An order that shows some of the entries of an index order: its bookmarks are the index
// order's keys.
class TIndexOrderView : public TCursorOrder {
 public:
  // `index` must outlive the view.
  explicit TIndexOrderView(TIndexOrder& index) : index_(index) {}

  std::vector<std::uint8_t> BookmarkOf(std::span<const std::uint8_t> record, std::uint32_t recordNumber) const override {
    return index_.BookmarkOf(record, recordNumber);
  }
  std::size_t BookmarkSize() const override { return index_.BookmarkSize(); }
  int CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const override {
    return index_.CompareBookmarks(a, b);
  }

 protected:
  TIndexOrder& index_;
};

}  // namespace kura
