#pragma once

#include <functional>
#include <span>

#include "engine/common/records_bitmap.h"
#include "engine/cursor/filter_context.h"
#include "engine/cursor/filter_plan.h"

namespace kura {

// A test of one record (its image and record number).
using TRecordPredicate = std::function<bool(std::span<const std::uint8_t> record, std::uint32_t recordNumber)>;

// Narrows `candidates` (which may include the slots of deleted records) to the records
// that pass `node` of a labelled tree:
// conditions an index answers through their key ranges, NOT, AND and fully answered OR
// through the sets of their operands, everything else record by record.
void NarrowByFilter(TFilterContext& context, const TFilterPlan& plan, TExpToken& node, TRecordsBitmap& candidates);

// Reads every record of `candidates` and keeps those that pass `test`; slots without a
// record leave the set.
void NarrowByRecords(TFilterContext& context, TRecordsBitmap& candidates, const TRecordPredicate& test);

}  // namespace kura
