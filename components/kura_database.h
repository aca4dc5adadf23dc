#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/tables/data_directory.h"

namespace kura {

class TKuraDBDataSet;
class TKuraParams;
class TKuraQuery;
class TKuraSession;

// A database component: a named database of a session, connected to one open database
// directory (or the session's in-memory database "Memory"), with the datasets that use it
// and its transactions. Properties that shape the connection change only while it is
// closed ("Cannot perform this operation on an open database").
//
// Names use "/" as the separator; a "\" given by a caller becomes "/". A database name
// "looks like a path" when it contains "/".
class TKuraDatabase {
 public:
  using TNotifyEvent = std::function<void(TKuraDatabase&)>;

  // A database of the default session.
  TKuraDatabase();
  // Disconnects.
  ~TKuraDatabase();
  TKuraDatabase(const TKuraDatabase&) = delete;
  TKuraDatabase& operator=(const TKuraDatabase&) = delete;

  bool Connected() const noexcept { return directory_ != nullptr; }
  // Connecting: a database without a name raises "Database name is missing" (unless
  // temporary); the session is activated; "Memory" opens the in-memory database, anything
  // else Directory ("" the current working directory). Disconnecting closes the client
  // datasets (last first) and the directory.
  void SetConnected(bool connected);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  // The open directory; a program error (std::logic_error) while closed.
  TDataDirectory& Directory() const;

  const std::string& DatabaseName() const noexcept { return databaseName_; }
  // Only while closed. A name that looks like a path is refused for a database that is not
  // temporary ("Database name '%s' is not valid"); a name another database of the session
  // has raises "Database name '%s' already exists", unless that one is temporary and
  // unused, in which case it is freed.
  void SetDatabaseName(std::string_view name);
  const std::string& DirectoryName() const noexcept { return directoryName_; }
  // Only while closed; trailing "/" are removed, except from the root directory "/".
  void SetDirectoryName(std::string_view directory);
  bool KeepConnection() const noexcept { return keepConnection_; }
  // Turning it off on a connected database without users disconnects it.
  void SetKeepConnection(bool keep);
  bool KeepTablesOpen() const noexcept { return keepTablesOpen_; }
  // Only while closed.
  void SetKeepTablesOpen(bool keep);
  // The session's name; only while closed. Re-binds to the named session
  // ("Session name '%s' is not valid" for an unknown one).
  const std::string& SessionName() const;
  void SetSessionName(std::string_view name);
  TKuraSession& Session() const;
  bool Temporary() const noexcept { return temporary_; }
  // Wraps a directory it did not open (for event handlers): disconnecting only forgets it.
  bool Attached() const noexcept { return attached_; }
  // Datasets holding the database (OpenDatabase uses).
  std::int32_t UseCount() const noexcept { return useCount_; }

  // Transactions: a closed database raises "Cannot perform this operation on a closed
  // database"; a second start "Database '%s' already has an active transaction"; commit
  // and rollback without one "Database '%s' has no active transaction". An empty list
  // covers every table.
  void StartTransaction(std::span<const std::string> tableNames = {});
  void Commit(bool forceFlush = false);
  void Rollback();
  bool InTransaction() const noexcept { return Connected() && directory_->InTransaction(); }

  // Runs SQL text (a script of statements) in the database, connecting it first, through
  // `query` (closed and pointed at this database) or a temporary query; `params`, when
  // given, replace the query's parameters. Returns the rows the statements affected; a
  // given query ends open on a SELECT's result.
  std::int32_t Execute(std::string_view sql, const TKuraParams* params = nullptr, TKuraQuery* query = nullptr);

  // Datasets working on the database; they are closed when it disconnects.
  void AddClient(TKuraDBDataSet& dataSet);
  void RemoveClient(TKuraDBDataSet& dataSet) noexcept;

  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

 private:
  friend class TKuraSession;

  // A temporary database `name` of `session`: a name that looks like a path (other than
  // "Memory") is also its directory.
  TKuraDatabase(TKuraSession& session, std::string_view name);
  // A database of `session` connected to `directory`, with its name and path.
  TKuraDatabase(TKuraSession& session, TDataDirectory& directory);
  friend std::shared_ptr<TKuraDatabase> AttachDatabase(TKuraSession& session, TDataDirectory& directory);

  void RequireClosed() const;
  void RequireTransaction() const;
  void Connect();
  void Disconnect();

  TKuraSession* session_;
  TDataDirectory* directory_ = nullptr;
  std::string databaseName_;
  std::string directoryName_;
  bool keepConnection_ = true;
  bool keepTablesOpen_ = false;
  bool temporary_ = false;
  bool attached_ = false;
  std::int32_t useCount_ = 0;
  // Disconnecting: its clients' releases neither free nor disconnect it again.
  bool disconnecting_ = false;
  std::vector<TKuraDBDataSet*> clients_;
};

// The database component that event handlers see for a directory, of the session
// component attached to the directory's engine session: made on first need, kept with the
// directory and freed with it.
std::shared_ptr<TKuraDatabase> AttachDatabase(TKuraSession& session, TDataDirectory& directory);

}  // namespace kura
