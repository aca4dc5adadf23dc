#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/index/index_descriptor.h"
#include "engine/storage/tables/table_definition.h"

// The table a canned SELECT result is written to: its fields, its ordering, grouping and
// distinct indexes, and where it lives.
namespace kura {

inline constexpr std::string_view kGroupByIndexName = "GroupBy";
inline constexpr std::string_view kDistinctIndexName = "Distinct";

struct TResultTableShape {
  // Result columns then hidden fields, numbered 1.. in that order.
  std::vector<TFieldDescriptor> fields{};
  // Key fields of the primary index, before the RecordID that ends every key.
  std::vector<TIndexField> primaryKey{};
  bool primaryCaseInsensitive = false;
  // Key fields of the "GroupBy" index; empty for none.
  std::vector<TIndexField> groupKey{};
  bool distinct = false;
  std::uint32_t localeId = 0;
  std::uint32_t blobBlockSize = 512;
  std::uint32_t indexPageSize = 4096;
  bool encrypted = false;
  std::string password{};
};

// The definition of the table: fields laid out, the primary index on its key and RecordID
// (unique), "GroupBy" on the grouping columns (not unique), "Distinct" on RecordHash.
TTableDefinition ResultTableDefinition(const TResultTableShape& shape, bool temporary);

// Creates the result table, described as "query (<name>)", and opens it exclusively:
// without `intoName` a temporary table under a free name (thread digits and a counter)
// that vanishes when the cursor closes; with it the table of that name (an existing one
// is refused, 13060).
std::unique_ptr<TDataCursor> CreateResultTable(TDataDirectory& directory, const TResultTableShape& shape,
                                               std::string_view intoName = {});

}  // namespace kura
