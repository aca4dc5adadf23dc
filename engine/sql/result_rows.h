#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/expr/exp_token.h"
#include "engine/sql/aggregates.h"

// Result rows on their way into a result table: record images with their BLOB values,
// sorted in memory into the order of the table's primary index before they are written.
namespace kura {

// A BLOB value of a row, written through the result cursor when the row is inserted.
struct TBlobCopy {
  std::uint16_t field = 0;
  TBytes bytes{};
};

struct TPendingRow {
  // An image of the result table's record size.
  std::vector<std::uint8_t> image{};
  std::vector<TBlobCopy> blobs{};
  // Where the row's driving record stands in the source's own order (its primary index
  // key) when the source is read in physical order; empty otherwise.
  std::vector<std::uint8_t> readingKey{};
};

// A group being accumulated: its row (built from its first candidate), one accumulator per
// aggregate call, and that candidate's source records (empty for a NULL row) when
// expressions must read them later.
struct TGroupRow {
  TPendingRow row{};
  std::vector<TAccumulator> accumulators{};
  std::vector<std::vector<std::uint8_t>> sources{};
};

// Writes a node's value (typed as the field) into the field of the row; a BLOB field's
// value joins the row's BLOB values.
void StoreNodeValue(const TFieldDescriptor& field, const TExpToken& node, TPendingRow& row);
void StoreIntegerValue(const TFieldDescriptor& field, std::int64_t value, TPendingRow& row);
void StoreFloatValue(const TFieldDescriptor& field, double value, TPendingRow& row);

// The order of result rows: the first `keyFields` fields of the result's active index,
// then, for rows read in physical order, their reading keys under `reading` (the source's
// primary index), so that equal keys keep the source's own order.
class TRowOrder {
 public:
  // `result` and `reading` (may be null) outlive the object.
  TRowOrder(const TDataCursor& result, std::size_t keyFields, const TTableIndex* reading);
  bool HasKeys() const noexcept { return length_ > 0 || reading_ != nullptr; }
  std::vector<std::uint8_t> KeyOf(const TPendingRow& row) const;
  // The same into `key`, reusing its room.
  void KeyInto(const TPendingRow& row, std::vector<std::uint8_t>& key) const;
  // Orders two rows given with their keys: -1, 0 or 1.
  int Compare(const std::vector<std::uint8_t>& aKey, const TPendingRow& a, const std::vector<std::uint8_t>& bKey,
              const TPendingRow& b) const;
  // Orders two reading keys.
  int CompareReading(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) const;

 private:
  const TTableIndex* index_;
  std::size_t length_;
  const TTableIndex* reading_;
};

// Appends the row to the result table (its BLOB values first); the cursor stays put.
// Keys end in RecordID, so no unique search is needed; the record hash is computed only
// when `hashed` (a "Distinct" index reads it, or the table is kept).
void InsertRow(TDataCursor& result, TPendingRow& row, bool hashed);
// The positions of `rows` in `order`, equal rows as given.
std::vector<std::size_t> SortedPositions(const std::vector<TPendingRow>& rows, const TRowOrder& order);
// Appends `rows` in `order` (equal rows as given) and empties the list.
void InsertSorted(TDataCursor& result, std::vector<TPendingRow>& rows, const TRowOrder& order, bool hashed);

// The best `limit` rows offered in `order`: a row is kept only while fewer are kept or it
// sorts before the last one kept (an equal row comes after the rows offered before it).
class TBestRows {
 public:
  TBestRows(const TRowOrder& order, std::int32_t limit);
  // Keeps a copy of the row when it is among the best so far.
  void Offer(const TPendingRow& row);
  // The rows kept, best first.
  std::vector<TPendingRow> Take();

 private:
  const TRowOrder& order_;
  std::size_t limit_;
  std::vector<std::pair<std::vector<std::uint8_t>, TPendingRow>> kept_;
  std::vector<std::uint8_t> key_;
};

}  // namespace kura
