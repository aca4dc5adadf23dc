// Ranges: the keys of the active index between a low and a high key.
#include <stdexcept>

#include "engine/cursor/data_cursor.h"

namespace kura {

// Builds low and high keys from field values with the active index's SearchKey and passes them to
// SetRangeKeys, which checks and applies them.
void TDataCursor::SetRange(std::span<const TFieldValue> startValues, std::span<const TFieldValue> endValues) {
  RequireOpen();
  if (indexOrder_ == nullptr) throw std::logic_error("natural order has no keys to limit");
  const TTableIndex& index = indexOrder_->Index();
  const TKeyLayout& layout = index.Layout();
  // An absent side is open: the lowest or the highest key.
  std::vector<std::uint8_t> low = startValues.empty() ? layout.LowestKey() : index.SearchKey(startValues);
  std::vector<std::uint8_t> high = layout.HighestKey();
  if (!endValues.empty()) {
    high = index.SearchKey(endValues);
    // The high key is padded from the length of the fields given, so fewer end values than key
    // fields still bound the keys that begin with them.
    layout.PadHighKey(high, layout.PartialKeyLength(endValues.size()));
  }
  SetRangeKeys(low, high);
}

void TDataCursor::SetRangeKeys(std::span<const std::uint8_t> low, std::span<const std::uint8_t> high) {
  RequireOpen();
  if (indexOrder_ == nullptr) throw std::logic_error("natural order has no keys to limit");
  const std::size_t size = indexOrder_->Index().KeySize();
  // Keys of the wrong size throw before Run, so the order's range never takes them.
  if (low.size() != size || high.size() != size) throw std::invalid_argument("range keys have the key size");
  Run([&] {
    // Setting the range, rebuilding the visible records and resynchronising run inside one Run, so
    // a restarted operation repeats all three.
    indexOrder_->SetRange(TKeyRange{.low = {low.begin(), low.end()}, .high = {high.begin(), high.end()}});
    RebuildVisibleRecords();
    Resynchronise();
  });
}

void TDataCursor::CancelRange() {
  RequireOpen();
  // Natural order has no range to cancel, so this returns quietly where SetRange throws.
  if (indexOrder_ == nullptr) return;
  Run([&] {
    indexOrder_->SetRange(std::nullopt);
    RebuildVisibleRecords();
    Resynchronise();
  });
}

}  // namespace kura
