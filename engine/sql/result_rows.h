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

// The positions of `rows` in the order of the first `keyFields` fields of the result's
// active index; equal keys keep their order, as the RecordIDs that end the keys would.
std::vector<std::size_t> SortedOrder(const TDataCursor& result, const std::vector<TPendingRow>& rows,
                                     std::size_t keyFields);

// Appends the row to the result table (its BLOB values first); the cursor stays put.
void InsertRow(TDataCursor& result, TPendingRow& row);
// Appends `rows` in the index order and empties the list.
void InsertSorted(TDataCursor& result, std::vector<TPendingRow>& rows, std::size_t keyFields);

// The best `limit` rows offered, by the first `keyFields` fields of the result's active
// index: a row is kept only while fewer are kept or it sorts before the last one kept (an
// equal key comes after the rows read before it).
class TBestRows {
 public:
  TBestRows(const TDataCursor& result, std::int32_t limit, std::size_t keyFields);
  void Offer(TPendingRow row);
  // The rows kept, best first.
  std::vector<TPendingRow> Take();

 private:
  const TTableIndex* index_;
  std::size_t limit_;
  std::size_t length_;
  std::vector<std::pair<std::vector<std::uint8_t>, TPendingRow>> kept_;
};

}  // namespace kura
