#include "tools/kura/tool_database.h"

#include "engine/storage/tables/table_file_names.h"
#include "tools/kura/table_path.h"

namespace kura::tool {

TToolDatabase::TToolDatabase(std::string_view utf8TableArgument, const std::optional<std::string>& password) {
  const TTablePath path = ParseTablePath(utf8TableArgument, engine_.TableDataExtension());
  tableName_ = FilePart(path.tableName);
  TDataSession& session = *engine_.CreateSession("kura");
  if (password) session.AddPassword(*password);
  const std::string directory = path.tableName.substr(0, path.tableName.size() - tableName_.size());
  database_ = &session.OpenDatabase(directory);
}

}  // namespace kura::tool
