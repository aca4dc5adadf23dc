/*
 * Both constructors go through Open, which creates a session named "kura", adds any password and
 * keeps a pointer to the database it opens. The pointer stays null only if Open throws.
 */
#include "tools/kura/tool_database.h"

#include "engine/storage/tables/table_file_names.h"
#include "platform/text/charset.h"
#include "tools/kura/table_path.h"

namespace kura::tool {

TToolDatabase::TToolDatabase(std::string_view utf8TableArgument, const std::optional<std::string>& password) {
  const TTablePath path = ParseTablePath(utf8TableArgument, engine_.TableDataExtension());
  tableName_ = FilePart(path.tableName);
  // Whatever FilePart returns is cut off the end of the path, and the prefix left over is opened
  // as the directory.
  Open(path.tableName.substr(0, path.tableName.size() - tableName_.size()), password);
}

TToolDatabase::TToolDatabase(TDirectoryArgument directory) {
  const std::string path = platform::Utf8ToCp932(directory.utf8Path);
  Open(path, std::nullopt);
  // This comes after Open because it goes through the database that Open has just stored.
  database_->Session().SetPrivateDir(path);
}

void TToolDatabase::Open(const std::string& directory, const std::optional<std::string>& password) {
  TDataSession& session = *engine_.CreateSession("kura");
  // The password is added before OpenDatabase, so the session holds it when the directory is
  // opened.
  if (password) session.AddPassword(*password);
  database_ = &session.OpenDatabase(directory);
}

}  // namespace kura::tool
