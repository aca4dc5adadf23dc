#pragma once

#include <string_view>

#include "engine/cursor/maintenance_progress.h"
#include "engine/storage/tables/data_directory.h"

// Upgrading a table to the current format version.
namespace kura {

// Reads the format version of the table `tableName` (11010 when its data file is missing,
// 12036 when the file is too short to have a header) and logs what becomes of it. A table
// of the current version or of a later one is refused. The older versions' layouts are
// not known to this engine, so a table of such a version is refused too, naming its
// version. Returns whether the table was upgraded.
bool UpgradeTable(TDataDirectory& directory, std::string_view tableName, const TMaintenanceCallbacks& callbacks = {});

}  // namespace kura
