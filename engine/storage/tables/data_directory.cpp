/*
 * Manages one database directory for a session: the tables open in it, its lock file and its
 * transactions. Open tables live in a map keyed by the upper-cased name, so spellings that differ
 * only in case share one entry, and each table carries a use count. Creating, deleting and
 * renaming first drop an unused open copy (PrepareTableChange), then probe each file with an
 * exclusive open (RequireUnused). A transaction locks either all tables or listed ones through the
 * lock file. Tables opened later join it if covered, and ending it closes tables no longer used.
 */
#include "engine/storage/tables/data_directory.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/common/component_error_texts.h"
#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"
#include "engine/storage/files/engine_file.h"
#include "engine/storage/files/file_paths.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/table_creation_checks.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"
#include "platform/dataset/database_error.h"
#include "platform/text/charset.h"

namespace kura {
namespace {

// The digits of the thread identifier that unique table names start with.
constexpr std::size_t kThreadDigits = 5;

// A name with its ASCII letters in upper case (trail bytes of double-byte characters as
// they are): equal keys are names equal without regard to case, and keys sort the names
// without regard to case.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto byte = static_cast<unsigned char>(key[i]);
    // A lead byte takes the next byte as its trail, and that trail is skipped: it may fall in
    // 'a'..'z' without being a letter, so upper-casing it would change the character.
    if (platform::IsCp932LeadByte(byte)) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      // Only ASCII letters change; for example, "ab_1" becomes "AB_1".
      key[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return key;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // The length check comes first, so the compared slice always has exactly the prefix's length.
  return text.size() >= prefix.size() && SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// An absolute directory path ending in "/"; the current working directory for "".
std::string AbsoluteDirectoryPath(std::string_view directory) {
  std::error_code error;
  const std::filesystem::path given(ToEnginePath(directory));
  // An empty path means the working directory, and a relative one is made absolute against it;
  // lexically_normal then folds "." and "..", so "data/../db" under /home gives "/home/db", and
  // the slash below makes it "/home/db/".
  std::string path = (given.empty() ? std::filesystem::current_path(error) : std::filesystem::absolute(given, error))
                         .lexically_normal()
                         .native();
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string ActiveTransactionMessage(std::string_view databaseName) {
  std::string message(kMsgActiveTransaction);
  // Puts the database name in place of the first "%s" of the message text.
  message.replace(message.find("%s"), 2, databaseName);
  return message;
}

// Runs every step, keeping the first failure to rethrow once all have run.
class TFirstFailure {
 public:
  template <typename Step>
  void Run(Step&& step) {
    // Catches every exception, not only engine errors, so later steps still run; any failure after
    // the first is dropped.
    try {
      step();
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
    }
  }
  void Rethrow() const {
    // Does nothing when every step succeeded.
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

}  // namespace

TDataDirectory::TDataDirectory(TDataSession& session, std::string_view database)
    : session_(session),
      databaseName_(database),
      directoryPath_(DirectoryPathOf(database)),
      inMemory_(IsMemoryDatabase(database)) {
  TDataEngine& engine = Engine();
  std::error_code error;
  // The in-memory database has no directory on disk, so only disk directories are checked; a
  // missing one raises table-not-found naming the directory path.
  if (!inMemory_ && !std::filesystem::is_directory(directoryPath_, error)) {
    engine.RaiseEngineError(kErrTableNotFound, {.database = databaseName_, .table = directoryPath_});
  }
  // The lock file path, large-file flag and lock timings are taken from the engine now and kept by
  // the locks object.
  locks_ = std::make_unique<TDataDirectoryLocks>(
      engine.FileRegistry(), engine.Errors(), engine.CompressionHooks(),
      TDataDirectoryLocks::TSetup{.databaseName = databaseName_,
                                  .lockFilePath = directoryPath_ + engine.LockFileName(),
                                  .inMemory = inMemory_,
                                  .largeFileSupport = engine.LargeFileSupport(),
                                  .settings = engine.TableLockSettings()});
  // TablesPresent is passed as a callback rather than a list, so the directory is scanned only if
  // the lock layer calls it.
  locks_->OpenLockFile([this] { return TablesPresent(); });
}

TDataDirectory::~TDataDirectory() {
  // Cursors first: they hand their tables back while everything still exists.
  for (TDirectoryClient* client : std::exchange(clients_, {})) client->CloseForDirectory();
  if (inTransaction_) {
    try {
      // Only engine errors are swallowed here, so the destructor goes on to clear tables and
      // locks.
      Rollback();
    } catch (const EKuraEngineError&) {
      // The lock file view gives back what is still held when it closes.
    }
  }
  // Before the lock file: the tables use its slots.
  tables_.clear();
  locks_.reset();
}

bool TDataDirectory::IsMemoryDatabase(std::string_view database) {
  return SameNameIgnoringCase(database, kMemoryDatabaseName);
}

std::string TDataDirectory::DirectoryPathOf(std::string_view database) {
  return IsMemoryDatabase(database) ? std::string(kMemoryDirectoryPath) : AbsoluteDirectoryPath(database);
}

TDataEngine& TDataDirectory::Engine() const noexcept { return session_.Engine(); }

void TDataDirectory::RaiseTableError(std::uint16_t code, std::string_view tableName) const {
  Engine().RaiseEngineError(code, {.database = databaseName_, .table = std::string(tableName)});
}

// --- Names and files ---

TTableFileNames TDataDirectory::FileNamesOf(std::string_view tableName, bool temporary) const {
  const TTableFileNames names = TableFileNames(Engine(), directoryPath_ + ToEnginePath(tableName),
                                               temporary ? TTableFileSet::tfsTemporary : TTableFileSet::tfsTable);
  // In-memory names ignore case in the file registry itself.
  return inMemory_ ? names : FindFilesIgnoringCase(names);
}

// Builds only the data file's name, because a table exists when its data file does; TablesPresent
// also lists data files.
bool TDataDirectory::DataFileExists(std::string_view tableName, bool temporary) const {
  const TDataEngine& engine = Engine();
  const std::string path = directoryPath_ + ToEnginePath(tableName) +
                           (temporary ? engine.TableDataTempExtension() : engine.TableDataExtension());
  return FileExists(inMemory_ ? path : FindFileIgnoringCase(path));
}

bool TDataDirectory::FileExists(const std::string& name) const {
  return Engine().FileRegistry().FileExists(name, inMemory_);
}

void TDataDirectory::DeleteFile(const std::string& name, std::string_view tableName) {
  const std::int32_t result = Engine().FileRegistry().DeleteFile(name, inMemory_);
  // The registry reports failure as a negated engine code: a result of -N raises engine error N,
  // naming the table.
  if (result < 0) RaiseTableError(static_cast<std::uint16_t>(-result), tableName);
}

std::vector<std::string> TDataDirectory::TablesPresent() {
  const std::string& extension = Engine().TableDataExtension();
  std::vector<std::string> names;
  if (inMemory_) {
    for (const std::string& file : Engine().FileRegistry().MemoryFileNames()) {
      const std::string_view name(file);
      // An in-memory file counts when it lies under this directory's path, is longer than path
      // plus extension, and ends in the data extension, all compared without case. The table name
      // is the part in between, so path + "Orders.dat" yields "Orders".
      if (!StartsWithIgnoringCase(name, directoryPath_) || name.size() <= directoryPath_.size() + extension.size() ||
          !SameNameIgnoringCase(name.substr(name.size() - extension.size()), extension)) {
        continue;
      }
      names.emplace_back(name.substr(directoryPath_.size(), name.size() - directoryPath_.size() - extension.size()));
    }
  } else {
    names = FileNamesWithExtension(directoryPath_, extension);
  }
  // Sorted by NameKey so the order ignores case: "apple", "Banana", "cherry" rather than
  // upper-case names first.
  std::ranges::sort(names, [](const std::string& left, const std::string& right) {
    return NameKey(left) < NameKey(right);
  });
  return names;
}

void TDataDirectory::RequireUnused(const TTableFileNames& names, std::string_view tableName) {
  TDataEngine& engine = Engine();
  for (const std::string* name : {&names.data, &names.index, &names.blob}) {
    // Only files that exist are probed. An exclusive open fails while anyone else holds the file,
    // and its engine code is raised with the table name; on success the probe closes at once.
    if (!FileExists(*name)) continue;
    TEngineFile probe(engine.FileRegistry(), engine.Errors(), engine.CompressionHooks());
    probe.SetFileName(*name);
    probe.SetInMemory(inMemory_);
    probe.SetExclusive(true);
    try {
      probe.Open();
    } catch (const EKuraEngineError& error) {
      RaiseTableError(error.EngineCode(), tableName);
    }
    probe.Close();
  }
}

// --- Tables ---

TDataTable* TDataDirectory::FindOpenTable(std::string_view tableName) const {
  // Looked up by NameKey, so any spelling of the name finds the same entry.
  const auto found = tables_.find(NameKey(tableName));
  return found != tables_.end() ? found->second.get() : nullptr;
}

TDataTable& TDataDirectory::AdoptTable(std::unique_ptr<TDataTable> table) {
  TDataTable& adopted = *table;
  // The table enters the map before joining the transaction, so a failed join can be undone with
  // DiscardTable. The use is added only after the join succeeds, so a failed adoption leaves no
  // use behind.
  tables_.emplace(NameKey(adopted.TableName()), std::move(table));
  try {
    JoinTransaction(adopted);
  } catch (...) {
    DiscardTable(adopted);
    throw;
  }
  adopted.AddUse();
  return adopted;
}

void TDataDirectory::DiscardTable(TDataTable& table) { tables_.erase(NameKey(table.TableName())); }

TDataTable& TDataDirectory::OpenTable(std::string_view tableName, bool exclusive, bool temporary, bool checkHeaders) {
  if (TDataTable* table = FindOpenTable(tableName)) {
    // A table in use is shared only when neither it nor the new open is exclusive.
    if (table->UseCount() > 0 && (exclusive || table->Exclusive())) RaiseTableError(kErrAccessDenied, tableName);
    // An unused shared table that a transaction holds cannot become exclusive.
    if (exclusive && !table->Exclusive() && table->InTransaction()) RaiseTableError(kErrAccessDenied, tableName);
    // Only a table without users reaches this point with a mode change. Outside a transaction it
    // is reopened in the new mode; inside one it keeps its current mode.
    if (table->Exclusive() != exclusive && !table->InTransaction()) {
      // Kept open without users: opened again in the mode asked for.
      table->Close();
      try {
        table->Open(exclusive, checkHeaders);
      } catch (...) {
        // A failed reopen leaves the table closed, so it leaves the map before the error goes on.
        DiscardTable(*table);
        throw;
      }
    }
    table->AddUse();
    return *table;
  }
  auto created = std::make_unique<TDataTable>(*this, tableName, temporary);
  created->Open(exclusive, checkHeaders);
  return AdoptTable(std::move(created));
}

void TDataDirectory::CloseTable(TDataTable& table) {
  table.ReleaseUse();
  // Closes only when the last use is gone and no transaction holds the table. With
  // keepTablesOpen_, a shared table stays open for the next OpenTable, while an exclusive one
  // still closes so its exclusive hold ends.
  if (table.UseCount() > 0 || table.InTransaction() || (keepTablesOpen_ && !table.Exclusive())) return;
  table.Close();
  DiscardTable(table);
}

void TDataDirectory::CloseUnusedTables() {
  TFirstFailure failure;
  for (auto entry = tables_.begin(); entry != tables_.end();) {
    TDataTable& table = *entry->second;
    if (table.UseCount() > 0 || table.InTransaction() || (keepTablesOpen_ && !table.Exclusive())) {
      ++entry;
      continue;
    }
    bool closed = false;
    failure.Run([&] {
      table.Close();
      closed = true;
    });
    // A table whose Close throws stays in the map. erase returns the next iterator, so the walk
    // continues, and the first failure is rethrown after all tables were tried.
    entry = closed ? tables_.erase(entry) : std::next(entry);
  }
  failure.Rethrow();
}

void TDataDirectory::PrepareTableChange(std::string_view tableName) {
  // Changing a table's files needs locking, so with locking off the change is refused. An open
  // copy without users is closed and dropped to free its files; one in use or in a transaction
  // refuses.
  if (LockingOff()) RaiseTableError(kErrAccessDenied, tableName);
  TDataTable* table = FindOpenTable(tableName);
  if (table == nullptr) return;
  if (table->UseCount() > 0 || table->InTransaction()) RaiseTableError(kErrAccessDenied, tableName);
  table->Close();
  DiscardTable(*table);
}

TDataTable& TDataDirectory::CreateTable(std::string_view tableName, TTableDefinition definition) {
  definition.parameters.secondaryIndexCount = definition.secondaryIndexes.size();
  // The definition is checked before any file is touched, so an invalid one changes nothing.
  const TRecordLayout layout = CheckTableCreation(Engine().Errors(), tableName, definition.parameters);
  const TTableFileNames names = FileNamesOf(tableName, definition.temporary);
  const bool exists = FileExists(names.data);
  // Existence is judged by the data file alone.
  if (exists && !definition.overwrite) RaiseTableError(kErrTableExists, tableName);
  PrepareTableChange(tableName);
  if (exists) {
    RequireUnused(names, tableName);
    // A BLOB file left from the replaced table would be taken for the new table's.
    if (layout.blobFieldCount == 0 && FileExists(names.blob)) DeleteFile(names.blob, tableName);
  }
  auto created = std::make_unique<TDataTable>(*this, tableName, definition.temporary);
  created->Create(definition, layout);
  // A created table is adopted like an opened one: it joins a running transaction and gets its
  // first use.
  return AdoptTable(std::move(created));
}

void TDataDirectory::DeleteTable(std::string_view tableName, bool temporary) {
  PrepareTableChange(tableName);
  const TTableFileNames names = FileNamesOf(tableName, temporary);
  if (!FileExists(names.data)) RaiseTableError(kErrTableNotFound, tableName);
  // Every existing file is probed before any is deleted, so deletion starts only when none is
  // held; missing index or BLOB files are skipped.
  RequireUnused(names, tableName);
  for (const std::string* name : {&names.data, &names.index, &names.blob}) {
    if (FileExists(*name)) DeleteFile(*name, tableName);
  }
}

void TDataDirectory::RenameTable(std::string_view tableName, std::string_view newName,
                                 std::string_view targetDirectory, bool toBackup) {
  PrepareTableChange(tableName);
  const TTableFileNames source = FileNamesOf(tableName, false);
  if (!FileExists(source.data)) RaiseTableError(kErrTableNotFound, tableName);
  // Only the file part of the new name is used. The target is this directory unless another one is
  // given, and a backup rename takes the backup extensions.
  const std::string targetPath = (targetDirectory.empty() ? directoryPath_ : AbsoluteDirectoryPath(targetDirectory)) +
                                 std::string(FilePart(ToEnginePath(newName)));
  const TTableFileNames target =
      TableFileNames(Engine(), targetPath, toBackup ? TTableFileSet::tfsBackup : TTableFileSet::tfsTable);
  const TTableFileNames existing = inMemory_ ? target : FindFilesIgnoringCase(target);
  for (const auto& [name, sourceName] : {std::pair{&existing.data, &source.data},
                                         std::pair{&existing.index, &source.index},
                                         std::pair{&existing.blob, &source.blob}}) {
    // Renaming a table to another spelling of its own name meets its own files.
    if (!FileExists(*name) || SameNameIgnoringCase(*name, *sourceName)) continue;
    // A plain rename fails on any existing target file. A backup rename instead probes the old
    // backup files and deletes them below.
    if (!toBackup) RaiseTableError(kErrTableExists, newName);
  }
  // The source is probed after the target check, so a name clash is reported before a busy table.
  RequireUnused(source, tableName);
  if (toBackup) {
    RequireUnused(existing, newName);
    for (const std::string* name : {&existing.data, &existing.index, &existing.blob}) {
      if (FileExists(*name)) DeleteFile(*name, tableName);
    }
  }
  RenameFiles(source, target, tableName);
}

void TDataDirectory::RenameToBackup(std::string_view tableName, std::string_view backupName) {
  RenameTable(tableName, backupName, {}, true);
}

void TDataDirectory::RenameFiles(const TTableFileNames& from, const TTableFileNames& to, std::string_view tableName) {
  TFileRegistry& registry = Engine().FileRegistry();
  const std::pair<const std::string*, const std::string*> renames[] = {
      {&from.data, &to.data}, {&from.index, &to.index}, {&from.blob, &to.blob}};
  // Renames data, index, then BLOB, skipping missing sources. If step k fails, the steps before k
  // are undone in reverse order: the post-decrement visits index then data when BLOB fails. Errors
  // while renaming back are ignored, and the first failure's code is raised.
  std::size_t done = 0;
  for (; done < std::size(renames); ++done) {
    const auto [oldName, newName] = renames[done];
    if (!FileExists(*oldName)) continue;
    const std::int32_t result = registry.RenameFile(*oldName, *newName, inMemory_);
    if (result >= 0) continue;
    // A table half renamed is no table: the files renamed so far go back.
    while (done-- > 0) {
      const auto [renamedFrom, renamedTo] = renames[done];
      if (FileExists(*renamedTo)) registry.RenameFile(*renamedTo, *renamedFrom, inMemory_);
    }
    RaiseTableError(static_cast<std::uint16_t>(-result), tableName);
  }
}

bool TDataDirectory::TableExists(std::string_view tableName, bool temporary) {
  // An open table counts without a file check.
  return FindOpenTable(tableName) != nullptr || DataFileExists(tableName, temporary);
}

std::vector<std::string> TDataDirectory::ListTables() { return TablesPresent(); }

std::string TDataDirectory::UniqueTableName() {
  // Keeps at most the first five digits of the thread id and appends 0, 1, 2…, returning the first
  // name that is neither a table nor a temporary table; thread 123456 tries "123450", then
  // "123451".
  const std::string thread = std::to_string(::gettid()).substr(0, kThreadDigits);
  for (std::uint32_t counter = 0;; ++counter) {
    std::string name = thread + std::to_string(counter);
    if (!TableExists(name) && !TableExists(name, true)) return name;
  }
}

// --- Clients ---

void TDataDirectory::RegisterClient(TDirectoryClient& client) {
  // Registering twice keeps one entry, so the destructor calls each client once.
  if (std::ranges::find(clients_, &client) == clients_.end()) clients_.push_back(&client);
}

void TDataDirectory::UnregisterClient(TDirectoryClient& client) noexcept { std::erase(clients_, &client); }

// --- Transactions ---

bool TDataDirectory::TransactionCovers(std::string_view tableName) const {
  // A transaction over all tables covers every name; a restricted one covers only names whose
  // locked slot matches without case.
  return !restrictedTransaction_ || std::ranges::any_of(transactionSlots_, [&](const TDataTableLocks* slot) {
           return SameNameIgnoringCase(slot->Name(), tableName);
         });
}

void TDataDirectory::JoinTransaction(TDataTable& table) {
  if (inTransaction_ && TransactionCovers(table.TableName())) table.EnterTransaction();
}

void TDataDirectory::StartTransaction(std::span<const std::string> tableNames) {
  if (inTransaction_) throw platform::EDatabaseError(ActiveTransactionMessage(databaseName_));
  // An empty list locks transactions for every table. Otherwise each named slot is locked in turn
  // and recorded, so a refusal can release exactly the slots locked so far.
  if (tableNames.empty()) {
    locks_->LockAllTransactions();
  } else {
    try {
      for (const std::string& name : tableNames) {
        TDataTableLocks& slot = locks_->FindOrAddTable(name);
        slot.TransLock();
        transactionSlots_.push_back(&slot);
      }
    } catch (...) {
      // The refused lock is the failure to report; releasing the others runs to the end.
      TFirstFailure releases;
      for (TDataTableLocks* slot : transactionSlots_) releases.Run([slot] { slot->TransUnlock(); });
      transactionSlots_.clear();
      // The refused lock's exception goes on and no transaction is started.
      throw;
    }
  }
  inTransaction_ = true;
  restrictedTransaction_ = !tableNames.empty();
  try {
    // Tables already open join now, and tables opened later join in AdoptTable. If any join fails,
    // the transaction ends with a rollback, which also releases the locks.
    for (auto& [key, table] : tables_) JoinTransaction(*table);
  } catch (...) {
    EndTransaction(true);
    throw;
  }
}

void TDataDirectory::Commit(bool flushToDisk, bool end) {
  if (!inTransaction_) return;
  // Readers of every table leave before the transaction's changes reach the files.
  locks_->WriteLockAllTables();
  try {
    for (auto& [key, table] : tables_) table->WriteTransaction(flushToDisk);
  } catch (...) {
    try {
      locks_->WriteUnlockAllTables();
    } catch (const EKuraEngineError&) {
      // The write failure is the one to report.
    }
    throw;
  }
  locks_->WriteUnlockAllTables();
  if (end) EndTransaction(false);
}

void TDataDirectory::Rollback() {
  if (inTransaction_) EndTransaction(true);
}

void TDataDirectory::EndTransaction(bool rollBack) {
  // Every step runs even after a failure. Tables roll back or leave, locks are released the way
  // StartTransaction took them, and the state is reset. Unused tables are closed last, after they
  // have left, since CloseUnusedTables skips tables still in a transaction. The first failure is
  // rethrown at the end.
  TFirstFailure failure;
  for (auto& [key, table] : tables_) {
    failure.Run([&table = *table, rollBack] { rollBack ? table.RollbackTransaction() : table.LeaveTransaction(); });
  }
  if (restrictedTransaction_) {
    for (TDataTableLocks* slot : transactionSlots_) failure.Run([slot] { slot->TransUnlock(); });
  } else {
    failure.Run([this] { locks_->UnlockAllTransactions(); });
  }
  transactionSlots_.clear();
  inTransaction_ = false;
  restrictedTransaction_ = false;
  failure.Run([this] { CloseUnusedTables(); });
  failure.Rethrow();
}

}  // namespace kura
