#pragma once

#include <string>
#include <string_view>

#include "engine/storage/tables/data_engine.h"

namespace kura {

// Which extensions a table's files carry.
enum class TTableFileSet : std::uint8_t {
  tfsTable,      // TableDataExtension, TableIndexExtension, TableBlobExtension
  tfsTemporary,  // the Temp extensions
  tfsBackup,     // the Backup extensions
};

// The paths of a table's three files: the table's path (directory path + table name)
// followed by the set's extensions.
struct TTableFileNames {
  std::string data;
  std::string index;
  std::string blob;
};

TTableFileNames TableFileNames(const TDataEngine& engine, std::string_view tablePath, TTableFileSet set);

// Table names ignore ASCII case: when no file has exactly the name of `path`, a file of its
// directory whose name equals it ignoring ASCII case takes its place. Returns the path of
// that file, or `path` as it is when there is none (a new file keeps the name as written).
std::string FindFileIgnoringCase(std::string_view path);

// The same lookup for each of the three files.
TTableFileNames FindFilesIgnoringCase(TTableFileNames names);

// The names (without extension) of the files in `directory` (ending in "/") whose names end
// in `extension`, compared ignoring ASCII case. Nothing when the directory cannot be read.
std::vector<std::string> FileNamesWithExtension(const std::string& directory, std::string_view extension);

// The name a path ends in, after its last "/".
std::string_view FilePart(std::string_view path);

}  // namespace kura
