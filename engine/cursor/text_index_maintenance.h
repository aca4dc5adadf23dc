#pragma once

#include <cstdint>
#include <span>

#include "engine/storage/tables/data_table.h"

namespace kura {

// Whether the table has a full-text index: index slot 31 names text fields (the default
// descriptor of a new table names none).
bool HasTextIndex(const TDataTable& table);

// The step of a record change that keeps the table's full-text index in step: called
// after the other indexes changed and before the BLOBs are written, with the record as it
// was (empty for an insert) and as it will be (empty for a delete). Tables without a
// full-text index pass. Maintaining the words of one is not built yet, so a change to a
// table that has one is refused here, before its commit, rather than letting the text
// index fall out of step.
void MaintainTextIndex(TDataTable& table, std::span<const std::uint8_t> oldRecord,
                       std::span<const std::uint8_t> newRecord, std::uint32_t slot);

}  // namespace kura
