#pragma once

#include <string>
#include <string_view>

namespace kura::tool {

// A table named on the command line as DIR/TABLE, in the engine's cp932.
struct TTablePath {
  // As the user wrote it (without a data-file extension), for messages.
  std::string tableName;
  // The table's data file.
  std::string dataFileName;
};

// Takes a UTF-8 argument; a trailing data-file extension (any letter case) is dropped.
TTablePath ParseTablePath(std::string_view utf8Argument, std::string_view dataExtension);

}  // namespace kura::tool
