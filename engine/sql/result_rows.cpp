/*
 * Builds result rows and writes them into a result table. The Store functions fill a field's slot
 * in the row image (a presence byte, then the value) or, for a BLOB, queue its bytes so that
 * InsertRow writes them through the cursor before the record. TRowOrder compares rows by a prefix
 * of the result's active index and then by their reading keys. InsertSorted stable-sorts row
 * positions by that order and inserts them, and TBestRows keeps the first N rows in that order for
 * TOP.
 */
#include "engine/sql/result_rows.h"

#include <algorithm>
#include <cstring>

#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/keys/key_builder.h"

namespace kura {

void StoreNodeValue(const TFieldDescriptor& field, const TExpToken& node, TPendingRow& row) {
  if (IsBlobType(field.type)) {
    // A NULL BLOB adds nothing and a BLOB never touches the image here.
    if (!node.isNull) {
      const std::string_view text = TextOf(node);
      row.blobs.push_back({field.number, TBytes(text.begin(), text.end())});
    }
    return;
  }
  std::uint8_t* slot = row.image.data() + field.offset;
  // The presence byte is 1 for a value and 0 for NULL; the value area is zeroed either way.
  slot[0] = node.isNull ? 0 : 1;
  std::uint8_t* value = slot + kPresenceByteSize;
  std::memset(value, 0, field.physicalSize);
  if (node.isNull) return;
  if (field.type == kTypeString) {
    const std::string_view text = TextOf(node);
    // The last byte stays zero: with physicalSize 11, at most 10 characters are copied.
    std::memcpy(value, text.data(), std::min<std::size_t>(text.size(), field.physicalSize - 1u));
  } else {
    // Other types copy at most physicalSize bytes, and fewer when the node holds fewer.
    std::memcpy(value, node.Value().data(), std::min<std::size_t>(field.physicalSize, node.Value().size()));
  }
}

void StoreIntegerValue(const TFieldDescriptor& field, std::int64_t value, TPendingRow& row) {
  // A temporary Integer node lets the number go through the same slot-writing path as any
  // expression value.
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

TRowOrder::TRowOrder(const TDataCursor& result, std::size_t keyFields, const TTableIndex* reading)
    : index_(result.ActiveIndex()),
      length_(keyFields == 0 || index_ == nullptr ? 0 : index_->MatchLength(keyFields)),
      reading_(reading) {}

std::vector<std::uint8_t> TRowOrder::KeyOf(const TPendingRow& row) const {
  return length_ == 0 ? std::vector<std::uint8_t>() : index_->KeyOf(row.image);
}

void TRowOrder::KeyInto(const TPendingRow& row, std::vector<std::uint8_t>& key) const {
  // Resizing reuses the vector's room across calls.
  key.resize(length_ == 0 ? 0 : index_->KeySize());
  if (length_ > 0) BuildKey(index_->Layout(), row.image, key);
}

int TRowOrder::Compare(const std::vector<std::uint8_t>& aKey, const TPendingRow& a,
                       const std::vector<std::uint8_t>& bKey, const TPendingRow& b) const {
  if (length_ > 0) {
    if (const int order = index_->Compare(aKey, bKey, length_); order != 0) return order;
  }
  // Without a reading index, rows with equal keys compare 0, so the stable sort keeps them as
  // given.
  return reading_ == nullptr ? 0 : CompareReading(a.readingKey, b.readingKey);
}

int TRowOrder::CompareReading(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) const {
  return reading_->Compare(a, b, reading_->KeySize());
}

void InsertRow(TDataCursor& result, TPendingRow& row, bool hashed) {
  for (const TBlobCopy& blob : row.blobs) result.WriteBlobValue(blob.field, row.image, blob.bytes);
  // Each row is appended without moving the cursor and without a unique search; the hash is
  // computed only when asked for.
  result.InsertRecord(row.image, {.reposition = false, .keepAutoInc = true, .skipUniqueCheck = true, .computeHash = hashed});
}

std::vector<std::size_t> SortedPositions(const std::vector<TPendingRow>& rows, const TRowOrder& order) {
  std::vector<std::size_t> positions(rows.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  // With no keys, or fewer than two rows, the given order is returned unsorted.
  if (!order.HasKeys() || rows.size() < 2) return positions;
  std::vector<std::vector<std::uint8_t>> keys;
  // Keys are built once per row instead of inside every comparison.
  keys.reserve(rows.size());
  for (const TPendingRow& row : rows) keys.push_back(order.KeyOf(row));
  std::ranges::stable_sort(positions, [&](std::size_t a, std::size_t b) {
    return order.Compare(keys[a], rows[a], keys[b], rows[b]) < 0;
  });
  return positions;
}

void InsertSorted(TDataCursor& result, std::vector<TPendingRow>& rows, const TRowOrder& order, bool hashed) {
  // Sorted in memory so that the rows reach the primary index in its order.
  for (const std::size_t position : SortedPositions(rows, order)) InsertRow(result, rows[position], hashed);
  rows.clear();
}

TBestRows::TBestRows(const TRowOrder& order, std::int32_t limit)
    : order_(order), limit_(limit < 0 ? 0 : static_cast<std::size_t>(limit)) {}

void TBestRows::Offer(const TPendingRow& row) {
  if (limit_ == 0) return;
  order_.KeyInto(row, key_);
  const auto before = [&](const std::vector<std::uint8_t>& aKey, const TPendingRow& a,
                          const std::vector<std::uint8_t>& bKey, const TPendingRow& b) {
    return order_.Compare(aKey, a, bKey, b) < 0;
  };
  // A full list drops a row that does not sort before the last one kept. With limit 2 and kept
  // keys 1 and 3, offering 3 is dropped; offering 2 is placed between them, and 3 falls off.
  if (kept_.size() == limit_ && !before(key_, row, kept_.back().first, kept_.back().second)) return;
  const auto place = std::ranges::partition_point(
      kept_, [&](const auto& entry) { return !before(key_, row, entry.first, entry.second); });
  kept_.emplace(place, key_, row);
  if (kept_.size() > limit_) kept_.pop_back();
}

std::vector<TPendingRow> TBestRows::Take() {
  std::vector<TPendingRow> rows;
  rows.reserve(kept_.size());
  // Rows are moved out and the list is cleared, so the object starts empty again.
  for (auto& entry : kept_) rows.push_back(std::move(entry.second));
  kept_.clear();
  return rows;
}

}  // namespace kura
