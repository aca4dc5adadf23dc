#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/component_data.h"
#include "engine/common/safe_object.h"
#include "engine/storage/locks/data_directory_locks.h"
#include "engine/storage/tables/data_table.h"
#include "engine/storage/tables/table_definition.h"

namespace kura {

class TDataEngine;
class TDataSession;

// Something working on a directory's tables that must end before the directory does: the
// cursors open on it. Closing the directory closes its clients first.
class TDirectoryClient {
 public:
  // Ends the client's use of the directory (it unregisters itself); never fails.
  virtual void CloseForDirectory() noexcept = 0;

 protected:
  ~TDirectoryClient() = default;
};

// One session's open database: a directory on disk, or the process's in-memory database
// "Memory". It owns the session's open tables of the database (one TDataTable per table,
// shared by the session's cursors and counted), its view of the lock file, and the
// session's transaction on the database.
//
// When the lock file cannot be created, opened or written, locking is off: the tables open
// read-only and every change of the database is refused (11013).
//
// Handed out as a handle (TSafeObject); used by the thread of its session.
class TDataDirectory : public TSafeObject, public TComponentData {
 public:
  static constexpr std::string_view kMemoryDatabaseName = "Memory";
  // Where the in-memory database keeps its files among the process's in-memory files.
  static constexpr std::string_view kMemoryDirectoryPath = "Memory/";

  // Opens the database `database`: the in-memory database for "Memory" (any letter case),
  // else the directory of that path (the current working directory when empty), which must
  // exist (11010). Opens, and first creates, the lock file; errors name the database as given.
  TDataDirectory(TDataSession& session, std::string_view database);
  // Closes the clients, rolls back a running transaction, closes the tables and the lock file.
  ~TDataDirectory();
  TDataDirectory(const TDataDirectory&) = delete;
  TDataDirectory& operator=(const TDataDirectory&) = delete;

  static bool IsMemoryDatabase(std::string_view database);
  // Where a database keeps its files: "Memory/", or the absolute directory path ending in "/".
  static std::string DirectoryPathOf(std::string_view database);

  TDataSession& Session() const noexcept { return session_; }
  TDataEngine& Engine() const noexcept;
  const std::string& DatabaseName() const noexcept { return databaseName_; }
  // Absolute, ending in "/" ("Memory/" for the in-memory database).
  const std::string& DirectoryPath() const noexcept { return directoryPath_; }
  bool InMemory() const noexcept { return inMemory_; }
  TDataDirectoryLocks& Locks() const noexcept { return *locks_; }
  // The lock file could not be used: the database is read-only.
  bool LockingOff() const noexcept { return locks_->LockingOff(); }

  // Tables stay open when their last user closes them (until the directory closes).
  bool KeepTablesOpen() const noexcept { return keepTablesOpen_; }
  void SetKeepTablesOpen(bool keep) noexcept { keepTablesOpen_ = keep; }

  // --- Tables

  // The session's table of that name (compared without regard to case), opened if needed
  // and its use counted. Exclusive use of a table in use, or any use of a table held
  // exclusively, is refused (11013). A new table joins a running transaction.
  TDataTable& OpenTable(std::string_view tableName, bool exclusive, bool temporary = false, bool checkHeaders = false);
  // Uncounts a use; the last user closes the table unless a transaction or KeepTablesOpen
  // keeps it. When the close fails (writing an exclusive table), the error propagates and
  // the table stays open, unused.
  void CloseTable(TDataTable& table);
  // Checks the definition (CheckTableCreation), refuses an existing table (13060) unless
  // overwriting, and creates the table's files. The table is returned open exclusively with
  // one use: the caller closes it with CloseTable. Refused (11013) when locking is off or
  // the table is in use in this session.
  TDataTable& CreateTable(std::string_view tableName, TTableDefinition definition);
  // Deletes the table's files. Refused (11013) when locking is off, the table is in use in
  // this session, or a file of the table is open anywhere else.
  void DeleteTable(std::string_view tableName, bool temporary = false);
  // Renames the table's files to `targetDirectory` (this directory when empty) + the file
  // part of `newName`, with the table's extensions, or the backup extensions with
  // `toBackup` (an existing backup of that name is deleted first). The same refusals as
  // DeleteTable; an existing table of the new name is refused (13060).
  void RenameTable(std::string_view tableName, std::string_view newName, std::string_view targetDirectory = {},
                   bool toBackup = false);
  void RenameToBackup(std::string_view tableName, std::string_view backupName);
  // Open in this directory object, or present on disk (the data file).
  bool TableExists(std::string_view tableName, bool temporary = false);
  // The tables present (data files), sorted without regard to case.
  std::vector<std::string> ListTables();
  // The first five digits of the thread identifier and a counter from 0 upward: the first
  // name without a table.
  std::string UniqueTableName();
  // The open table of that name, or null.
  TDataTable* FindOpenTable(std::string_view tableName) const;
  // The paths of the table's files (each found on disk without regard to case).
  TTableFileNames FileNamesOf(std::string_view tableName, bool temporary) const;
  std::size_t OpenTableCount() const noexcept { return tables_.size(); }

  // --- Clients

  // A client open on the directory until it unregisters; the directory closes it first.
  void RegisterClient(TDirectoryClient& client);
  void UnregisterClient(TDirectoryClient& client) noexcept;
  std::size_t ClientCount() const noexcept { return clients_.size(); }

  // --- Transactions

  // All tables (an empty list), or only those named: takes the transaction bytes (10229)
  // and puts the open tables into transaction mode. A running transaction raises the
  // database error "Database '%s' already has an active transaction".
  void StartTransaction(std::span<const std::string> tableNames = {});
  // Writes the changes while holding every table region (10229), to disk when asked; with
  // `end` the transaction ends: locks are released and unused tables closed. Nothing
  // happens without a transaction.
  void Commit(bool flushToDisk, bool end = true);
  // Drops the changes, releases the transaction's locks and closes unused tables.
  void Rollback();
  bool InTransaction() const noexcept { return inTransaction_; }
  bool RestrictedTransaction() const noexcept { return restrictedTransaction_; }

 private:
  bool FileExists(const std::string& name) const;
  bool DataFileExists(std::string_view tableName, bool temporary) const;
  void DeleteFile(const std::string& name, std::string_view tableName);
  // Renames each existing file of `from` to its counterpart in `to`; undoes the renames
  // done when one fails.
  void RenameFiles(const TTableFileNames& from, const TTableFileNames& to, std::string_view tableName);
  // The tables present (data files), sorted without regard to case.
  std::vector<std::string> TablesPresent();
  // Refuses changes of a read-only database and of tables the session uses; closes a
  // table that is open but unused.
  void PrepareTableChange(std::string_view tableName);
  // Every existing file of `names` opened exclusively once: none is in use anywhere (11013
  // naming `tableName`).
  void RequireUnused(const TTableFileNames& names, std::string_view tableName);
  // Takes a table just opened or created into the directory and the running transaction,
  // with one use; a table that cannot join is discarded.
  TDataTable& AdoptTable(std::unique_ptr<TDataTable> table);
  void DiscardTable(TDataTable& table);
  // Takes a table into the running transaction when the transaction covers it.
  void JoinTransaction(TDataTable& table);
  bool TransactionCovers(std::string_view tableName) const;
  // Leaves transaction mode in every table (rolling back or after the commit wrote), releases
  // the transaction bytes and closes the tables no longer used. The first error propagates
  // after everything was released.
  void EndTransaction(bool rollBack);
  void CloseUnusedTables();
  [[noreturn]] void RaiseTableError(std::uint16_t code, std::string_view tableName) const;

  TDataSession& session_;
  std::string databaseName_;
  std::string directoryPath_;
  bool inMemory_ = false;
  std::unique_ptr<TDataDirectoryLocks> locks_;
  // By the name folded to one letter case: sorted without regard to case.
  std::map<std::string, std::unique_ptr<TDataTable>> tables_;
  bool keepTablesOpen_ = false;
  bool inTransaction_ = false;
  bool restrictedTransaction_ = false;
  // The slots whose transaction bytes a restricted transaction holds.
  std::vector<TDataTableLocks*> transactionSlots_;
  std::vector<TDirectoryClient*> clients_;
};

}  // namespace kura
