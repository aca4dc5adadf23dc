#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"

// The part of a table a command reads, given on the command line: a key range of the
// cursor's active index and filter expressions, both as UTF-8 texts.
namespace kura::tool {

// Limits the cursor's index order (natural order has no keys) to the keys from the start
// values to the end values, one value text (as `kura dump` writes it) per key field in key
// order; fewer texts than key fields make a partial key, no texts leave that side open.
// EUsageError for more texts than key fields; a runtime error naming `startOption` or
// `endOption` and the field for a text the field's type does not read.
void SetKeyRange(TDataCursor& cursor, std::span<const std::string> startTexts, std::span<const std::string> endTexts,
                 std::string_view startOption, std::string_view endOption);

// Adds every expression as a filter, then activates them together; the filters in the
// order given. A runtime error naming `option` and the expression's place for a text that
// is not UTF-8 or holds a character cp932 lacks; engine error 10051 for an expression
// the engine refuses.
std::vector<TFilter*> ApplyFilters(TDataCursor& cursor, std::span<const std::string> expressions,
                                   std::string_view option);

// One line per filter, "filter N: OPTIMIZED" (PARTIALLY-OPTIMIZED, UN-OPTIMIZED) by how
// much the table's indexes answer it, then "sorted key list: yes" or "no".
void WriteFilterPlan(const TDataCursor& cursor, std::span<TFilter* const> filters, std::ostream& out);

}  // namespace kura::tool
