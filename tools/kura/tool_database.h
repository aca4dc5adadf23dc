#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"
#include "engine/storage/tables/data_table.h"

namespace kura::tool {

// A database directory named on the command line (UTF-8), rather than a table in it.
struct TDirectoryArgument {
  std::string_view utf8Path;
};

// The engine with one session and the database of a table named on the command line, as an
// application reaches a table: through the session, with the directory's lock file. Closing
// (at destruction) closes the tables, the database and the session.
class TToolDatabase {
 public:
  // Opens the directory of the table named DIR/TABLE on the command line (UTF-8; the current
  // working directory for a bare TABLE; a trailing data-file extension is dropped); the
  // session holds `password` when one is given.
  explicit TToolDatabase(std::string_view utf8TableArgument,
                         const std::optional<std::string>& password = std::nullopt);
  // Opens the directory itself, which also takes the session's temporary tables (query
  // results); TableName() is empty.
  explicit TToolDatabase(TDirectoryArgument directory);

  TDataEngine& Engine() noexcept { return engine_; }
  TDataDirectory& Database() const noexcept { return *database_; }
  // The table's name within its directory.
  const std::string& TableName() const noexcept { return tableName_; }

 private:
  // Opens the cp932 directory in a new session holding `password` when one is given.
  void Open(const std::string& directory, const std::optional<std::string>& password);

  TDataEngine engine_;
  TDataDirectory* database_ = nullptr;
  std::string tableName_;
};

// Holds a table's read lock while it lasts: writers of other sessions and processes wait,
// so what is read is one consistent state.
class TReadLock {
 public:
  explicit TReadLock(TDataTable& table) : table_(table) { table_.BeginRead(); }
  ~TReadLock() { table_.EndRead(); }
  TReadLock(const TReadLock&) = delete;
  TReadLock& operator=(const TReadLock&) = delete;

 private:
  TDataTable& table_;
};

}  // namespace kura::tool
