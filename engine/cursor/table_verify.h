#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cursor/maintenance_progress.h"
#include "engine/storage/tables/data_directory.h"

// Verifying and repairing a table: one pass over its headers, every physical record
// (RecordID, record hash, BLOB chains) and its indexes, each step and each problem a line
// of the log.
namespace kura {

// Verifies the table `tableName` (which nobody may have open: 11013) and changes nothing.
// Returns the number of problems the log reports.
std::uint32_t VerifyTable(TDataDirectory& directory, std::string_view tableName,
                          const TMaintenanceCallbacks& callbacks = {});

// The same pass, mending what it finds: the headers' counters and free lists, RecordIDs
// (a duplicate or one below 1 gets the next), record hashes, BLOB values (what a broken
// chain still yields is written anew; what it does not becomes NULL), index definitions
// the file cannot be opened with; then, when the indexes do not match the records or
// with `forceIndexRebuild`, every index is rebuilt from the records, and a record whose
// keys a unique index refuses leaves the table. A table with a full-text index is
// refused: its words cannot be rebuilt yet. Returns the number of problems found.
std::uint32_t RepairTable(TDataDirectory& directory, std::string_view tableName, bool forceIndexRebuild = false,
                          const TMaintenanceCallbacks& callbacks = {});

}  // namespace kura
