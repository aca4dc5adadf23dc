#include "engine/sql/result_rows.h"

#include <algorithm>
#include <cstring>

#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {

void StoreNodeValue(const TFieldDescriptor& field, const TExpToken& node, TPendingRow& row) {
  if (IsBlobType(field.type)) {
    if (!node.isNull) {
      const std::string_view text = TextOf(node);
      row.blobs.push_back({field.number, TBytes(text.begin(), text.end())});
    }
    return;
  }
  std::uint8_t* slot = row.image.data() + field.offset;
  slot[0] = node.isNull ? 0 : 1;
  std::uint8_t* value = slot + kPresenceByteSize;
  std::memset(value, 0, field.physicalSize);
  if (node.isNull) return;
  if (field.type == kTypeString) {
    const std::string_view text = TextOf(node);
    std::memcpy(value, text.data(), std::min<std::size_t>(text.size(), field.physicalSize - 1u));
  } else {
    std::memcpy(value, node.Value().data(), std::min<std::size_t>(field.physicalSize, node.Value().size()));
  }
}

void StoreIntegerValue(const TFieldDescriptor& field, std::int64_t value, TPendingRow& row) {
  TExpToken node;
  SetFixedType(node, kTypeInteger);
  PutInteger(node, value);
  StoreNodeValue(field, node, row);
}

void StoreFloatValue(const TFieldDescriptor& field, double value, TPendingRow& row) {
  TExpToken node;
  SetFixedType(node, kTypeFloat);
  PutDouble(node, value);
  StoreNodeValue(field, node, row);
}

std::vector<std::size_t> SortedOrder(const TDataCursor& result, const std::vector<TPendingRow>& rows,
                                     std::size_t keyFields) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (keyFields == 0 || rows.size() < 2) return order;
  const TTableIndex& index = *result.ActiveIndex();
  const std::size_t length = index.MatchLength(keyFields);
  std::vector<std::vector<std::uint8_t>> keys;
  keys.reserve(rows.size());
  for (const TPendingRow& row : rows) keys.push_back(index.KeyOf(row.image));
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return index.Compare(keys[a], keys[b], length) < 0; });
  return order;
}

void InsertRow(TDataCursor& result, TPendingRow& row) {
  for (const TBlobCopy& blob : row.blobs) result.WriteBlobValue(blob.field, row.image, blob.bytes);
  result.InsertRecord(row.image, {.reposition = false, .keepAutoInc = true});
}

void InsertSorted(TDataCursor& result, std::vector<TPendingRow>& rows, std::size_t keyFields) {
  for (const std::size_t index : SortedOrder(result, rows, keyFields)) InsertRow(result, rows[index]);
  rows.clear();
}

TBestRows::TBestRows(const TDataCursor& result, std::int32_t limit, std::size_t keyFields)
    : index_(result.ActiveIndex()),
      limit_(limit < 0 ? 0 : static_cast<std::size_t>(limit)),
      length_(index_ == nullptr ? 0 : index_->MatchLength(keyFields)) {}

void TBestRows::Offer(TPendingRow row) {
  if (limit_ == 0) return;
  std::vector<std::uint8_t> key = index_->KeyOf(row.image);
  const auto less = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return index_->Compare(a, b, length_) < 0;
  };
  if (kept_.size() == limit_ && !less(key, kept_.back().first)) return;
  const auto place = std::ranges::upper_bound(kept_, key, less, [](const auto& entry) -> const auto& { return entry.first; });
  kept_.emplace(place, std::move(key), std::move(row));
  if (kept_.size() > limit_) kept_.pop_back();
}

std::vector<TPendingRow> TBestRows::Take() {
  std::vector<TPendingRow> rows;
  rows.reserve(kept_.size());
  for (auto& entry : kept_) rows.push_back(std::move(entry.second));
  kept_.clear();
  return rows;
}

}  // namespace kura
