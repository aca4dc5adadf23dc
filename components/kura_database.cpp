/*
 * Implements the database component. It registers itself with a session when constructed and
 * unregisters when destroyed. Its name, directory and flags can change only while it is closed,
 * and it holds a pointer to an open data directory while connected; Connected() is only whether
 * that pointer is set. Connect asks the session's data session to open either the in-memory
 * database or the directory path. Disconnect closes the registered client datasets, last
 * registered first, and then releases the directory. Execute connects and then hands the SQL to a
 * query; the transaction calls check the connection and transaction state and then forward to the
 * directory.
 */
#include "components/kura_database.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "components/component_names.h"
#include "components/kura_db_data_set.h"
#include "components/kura_engine.h"
#include "components/kura_query.h"
#include "components/kura_session.h"
#include "engine/common/component_error_texts.h"
#include "platform/dataset/database_error.h"
#include "platform/text/name_compare.h"

namespace kura {

// The default session is used, keepConnection_ stays true and temporary_ false; registering in the
// body means the session sees the members already set.
TKuraDatabase::TKuraDatabase() : session_(&TKuraEngine::Instance().DefaultSession()) { session_->AddDatabase(*this); }

TKuraDatabase::TKuraDatabase(TKuraSession& session, std::string_view name)
    : session_(&session), databaseName_(WithSlashes(name)), keepConnection_(session.KeepConnections()),
      temporary_(true) {
  // Only a path-like name other than the in-memory name becomes the directory: "data\\sales\\"
  // turns into the name "data/sales/" and the directory "data/sales". A plain name such as "Sales"
  // leaves the directory empty, which the tests show opens the working directory.
  if (LooksLikePath(databaseName_) &&
      !platform::SameNameIgnoringCase(databaseName_, TDataDirectory::kMemoryDatabaseName)) {
    directoryName_ = WithoutTrailingSlashes(databaseName_);
  }
  session_->AddDatabase(*this);
}

// This object starts out connected because directory_ is set. attached_ keeps Disconnect from
// asking the data session to close a directory this object did not open.
TKuraDatabase::TKuraDatabase(TKuraSession& session, TDataDirectory& directory)
    : session_(&session), directory_(&directory), databaseName_(directory.DatabaseName()),
      directoryName_(WithoutTrailingSlashes(directory.DirectoryPath())), attached_(true) {
  session_->AddDatabase(*this);
}

std::shared_ptr<TKuraDatabase> AttachDatabase(TKuraSession& session, TDataDirectory& directory) {
  // A plain new is used because the constructor is private: the friend function may call it, but
  // std::make_shared could not.
  return std::shared_ptr<TKuraDatabase>(new TKuraDatabase(session, directory));
}

TKuraDatabase::~TKuraDatabase() {
  try {
    // Disconnect may rethrow a client's close failure; it is caught because a destructor must not
    // throw and RemoveDatabase still has to run.
    Disconnect();
  } catch (const std::exception&) {
    // The directory is released whatever its tables reported on the way.
  }
  if (session_ != nullptr) session_->RemoveDatabase(*this);
}

TKuraSession& TKuraDatabase::Session() const {
  if (session_ == nullptr) throw std::logic_error("the database '" + databaseName_ + "' has no session");
  return *session_;
}

const std::string& TKuraDatabase::SessionName() const { return Session().SessionName(); }

TDataDirectory& TKuraDatabase::Directory() const {
  if (directory_ == nullptr) throw std::logic_error("the database '" + databaseName_ + "' is not connected");
  return *directory_;
}

void TKuraDatabase::RequireClosed() const {
  if (Connected()) platform::RaiseDatabaseError(kMsgOpenDatabase);
}

// --- Properties

void TKuraDatabase::SetDatabaseName(std::string_view name) {
  // The name is normalised before comparing, so "a\\b" and "a/b" count as the same name and change
  // nothing.
  const std::string newName = WithSlashes(name);
  if (newName == databaseName_) return;
  RequireClosed();
  // For example, "C:\\Data" becomes "C:/Data", which contains "/" and is refused for a database
  // that is not temporary.
  if (!temporary_ && LooksLikePath(newName)) platform::RaiseDatabaseError(kMsgDatabaseNameInvalid, newName);
  // DatabaseNamed skips this object and, as the tests show, matches names ignoring case. An unused
  // temporary holder of the name is freed first, so names stay unique within the session.
  if (TKuraDatabase* other = Session().DatabaseNamed(newName, this)) {
    if (!other->Temporary() || other->UseCount() > 0) platform::RaiseDatabaseError(kMsgDatabaseNameExists, newName);
    Session().FreeTemporary(*other);
  }
  databaseName_ = newName;
}

void TKuraDatabase::SetDirectoryName(std::string_view directory) {
  // As the tests show, "a\\b\\" is stored as "a/b", "/tmp//" as "/tmp", "/" stays "/" and "" stays
  // empty.
  const std::string newDirectory = WithoutTrailingSlashes(WithSlashes(directory));
  if (newDirectory == directoryName_) return;
  RequireClosed();
  directoryName_ = newDirectory;
}

void TKuraDatabase::SetKeepConnection(bool keep) {
  if (keep == keepConnection_) return;
  keepConnection_ = keep;
  // It disconnects at once only when no dataset uses it; with uses left it stays connected here.
  if (!keep && Connected() && useCount_ == 0) SetConnected(false);
}

void TKuraDatabase::SetKeepTablesOpen(bool keep) {
  if (keep == keepTablesOpen_) return;
  RequireClosed();
  keepTablesOpen_ = keep;
}

void TKuraDatabase::SetSessionName(std::string_view name) {
  // FindSession raises for an unknown name before RequireClosed runs, so that error comes first
  // even on an open database.
  TKuraSession& session = Session().Engine().FindSession(name);
  if (&session == session_) return;
  RequireClosed();
  // The database leaves the old session before the pointer moves, so that session keeps no pointer
  // to it.
  session_->RemoveDatabase(*this);
  session_ = &session;
  session_->AddDatabase(*this);
}

// --- Connection

void TKuraDatabase::SetConnected(bool connected) {
  // Because of this early return, Open and Close on a database already in that state do nothing.
  if (connected == Connected()) return;
  if (connected) {
    Connect();
  } else {
    Disconnect();
  }
}

void TKuraDatabase::Connect() {
  // A temporary database may connect with an empty name.
  if (databaseName_.empty() && !temporary_) platform::RaiseDatabaseError(kMsgDatabaseNameMissing);
  if (BeforeConnect) BeforeConnect(*this);
  TKuraSession& session = Session();
  session.SetActive(true);
  // The in-memory name matches ignoring case, and only in that case is the name itself passed;
  // otherwise directoryName_ is passed, where an empty one means the working directory. If
  // OpenDatabase throws, directory_ stays null and AfterConnect does not run.
  const bool inMemory = platform::SameNameIgnoringCase(databaseName_, TDataDirectory::kMemoryDatabaseName);
  directory_ = &session.DataSession().OpenDatabase(inMemory ? databaseName_ : directoryName_);
  directory_->SetKeepTablesOpen(keepTablesOpen_);
  if (AfterConnect) AfterConnect(*this);
}

void TKuraDatabase::Disconnect() {
  if (!Connected()) return;
  if (BeforeDisconnect) BeforeDisconnect(*this);
  // Every client closes and the directory is released even when one fails; the first
  // failure is reported afterwards.
  std::exception_ptr failure;
  // While this is set, the clients' releases neither free this database nor disconnect it again.
  disconnecting_ = true;
  // A copy is walked because each client's Close reaches RemoveClient, which erases from clients_.
  const std::vector<TKuraDBDataSet*> clients = clients_;
  for (auto client = clients.rbegin(); client != clients.rend(); ++client) {
    try {
      (*client)->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  disconnecting_ = false;
  // directory_ is cleared before the directory is closed, so Connected() already reads false.
  TDataDirectory& directory = *std::exchange(directory_, nullptr);
  useCount_ = 0;
  // An attached directory is only forgotten, never closed here.
  if (!attached_) Session().DataSession().CloseDatabase(directory);
  // A close failure is rethrown only after everything is released, and AfterDisconnect is then
  // skipped.
  if (failure) std::rethrow_exception(failure);
  if (AfterDisconnect) AfterDisconnect(*this);
}

void TKuraDatabase::AddClient(TKuraDBDataSet& dataSet) { clients_.push_back(&dataSet); }

// std::erase removes every entry for the dataset, so a dataset added twice is removed completely.
void TKuraDatabase::RemoveClient(TKuraDBDataSet& dataSet) noexcept { std::erase(clients_, &dataSet); }

// --- SQL

std::int32_t TKuraDatabase::Execute(std::string_view sql, const TKuraParams* params, TKuraQuery* query) {
  SetConnected(true);
  // A temporary query is owned here and destroyed on return or throw; a query the caller passes
  // stays the caller's.
  std::unique_ptr<TKuraQuery> temporary;
  if (query == nullptr) {
    temporary = std::make_unique<TKuraQuery>();
    query = temporary.get();
  }
  // The query is closed first, since a dataset refuses to change its session or database name
  // while it is active.
  query->Close();
  query->SetSessionName(SessionName());
  query->SetDatabaseName(databaseName_);
  query->SetSQL({std::string(sql)});
  if (params != nullptr) query->Params().Assign(*params);
  query->ExecSQL();
  return query->RowsAffected();
}

// --- Transactions

void TKuraDatabase::StartTransaction(std::span<const std::string> tableNames) {
  if (!Connected()) platform::RaiseDatabaseError(kMsgClosedDatabase);
  // Only one transaction at a time; a second start raises naming this database.
  if (directory_->InTransaction()) platform::RaiseDatabaseError(kMsgActiveTransaction, databaseName_);
  directory_->StartTransaction(tableNames);
}

// Commit and Rollback both run this check, so each needs a connection and an active transaction.
void TKuraDatabase::RequireTransaction() const {
  if (!Connected()) platform::RaiseDatabaseError(kMsgClosedDatabase);
  if (!directory_->InTransaction()) platform::RaiseDatabaseError(kMsgNoActiveTransaction, databaseName_);
}

void TKuraDatabase::Commit(bool forceFlush) {
  RequireTransaction();
  directory_->Commit(forceFlush);
}

void TKuraDatabase::Rollback() {
  RequireTransaction();
  directory_->Rollback();
}

}  // namespace kura
