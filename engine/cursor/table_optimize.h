#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cursor/maintenance_progress.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/table_definition.h"

// Rebuilding a table: its records copied into new files in the order of an index.
namespace kura {

// The definition a table was created with, read from its open files: fields, indexes,
// locale, versions, description, password, page and block sizes, last AutoInc value.
TTableDefinition DefinitionOf(TDataTable& table);

// Rebuilds the table `tableName` (which nobody may have open): a new table of the same
// definition receives every record in the order of the index `indexName` (the primary
// index when empty) with its RecordID, RecordHash and AutoInc values and the table's
// counters, BLOBs copied value by value, so deleted slots and unused pages and blocks are
// gone. The old files are deleted, or with `backup` kept under the backup extensions, and
// the new table takes the name. Returns the number of records copied. On a failure before
// the switch the table stays as it was and the new files are deleted. Progress counts the
// records copied.
std::uint32_t OptimizeTable(TDataDirectory& directory, std::string_view tableName, std::string_view indexName,
                            bool backup, const TMaintenanceCallbacks& callbacks = {});

}  // namespace kura
