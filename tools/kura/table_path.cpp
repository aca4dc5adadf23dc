/*
 * Turns a DIR/TABLE argument into the table name used in messages and the name of the data file.
 */
#include "tools/kura/table_path.h"

#include "engine/storage/formats/names.h"
#include "platform/text/charset.h"
#include "tools/kura/command.h"

namespace kura::tool {

TTablePath ParseTablePath(std::string_view utf8Argument, std::string_view dataExtension) {
  std::string tableName = platform::Utf8ToCp932(utf8Argument);
  // With dataExtension ".dat", "dir/Orders.DAT" gives "dir/Orders" and "dir/Orders.dat". An
  // argument no longer than the extension keeps it, as ".dat" alone does.
  if (tableName.size() > dataExtension.size() &&
      SameNameIgnoringCase(std::string_view(tableName).substr(tableName.size() - dataExtension.size()), dataExtension)) {
    tableName.resize(tableName.size() - dataExtension.size());
  }
  // Catches "dir/" and "dir/.dat", which leave no name after the directory.
  if (tableName.empty() || tableName.back() == '/') throw EUsageError("missing table name in " + std::string(utf8Argument));
  return TTablePath{.tableName = tableName, .dataFileName = tableName + std::string(dataExtension)};
}

}  // namespace kura::tool
