/*
 * Implements a dataset that holds a named database of a named session while any of its use flags
 * is set. The first flag set opens the database through the session's OpenDatabase and registers
 * the dataset as a client. When the last flag is cleared, DatabaseReleasing runs, the dataset
 * unregisters, and the database goes back to the session through CloseDatabase. Opening and
 * closing wrap the base cursor in the kUseCursor flag, so a cursor is never open without the
 * database. The name setters refuse while the dataset is active or holds a database.
 */
#include "components/kura_db_data_set.h"

#include <stdexcept>

#include "components/component_names.h"
#include "components/kura_database.h"
#include "components/kura_engine.h"
#include "components/kura_session.h"
#include "engine/common/component_error_texts.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"

namespace kura {

TKuraDBDataSet::~TKuraDBDataSet() {
  try {
    // The close failure is swallowed because the destructor must not throw.
    Close();
  } catch (const std::exception&) {
    // The cursor and the database use end whatever the close reported.
  }
}

TKuraDatabase& TKuraDBDataSet::Database() const {
  if (database_ == nullptr) throw std::logic_error("the dataset holds no database");
  return *database_;
}

void TKuraDBDataSet::SetDatabaseName(std::string_view name) {
  const std::string newName = WithSlashes(name);
  if (newName == databaseName_) return;
  // Active is checked first; a dataset can still hold the database through another flag while it
  // is inactive.
  if (Active()) platform::RaiseDatabaseError(platform::kMsgDataSetOpen);
  if (database_ != nullptr) platform::RaiseDatabaseError(kMsgOpenDatabase);
  databaseName_ = newName;
}

void TKuraDBDataSet::SetSessionName(std::string_view name) {
  if (name == sessionName_) return;
  if (Active()) platform::RaiseDatabaseError(platform::kMsgDataSetOpen);
  if (database_ != nullptr) platform::RaiseDatabaseError(kMsgOpenDatabase);
  sessionName_ = name;
}

void TKuraDBDataSet::SetDBFlag(std::uint16_t flag, bool on) {
  // For example, with flags 1 (cursor) and the cursor cleared, flags becomes 0 and the database is
  // released.
  const std::uint16_t flags = on ? (dbFlags_ | flag) : (dbFlags_ & ~flag);
  if (dbFlags_ == 0 && flags != 0) {
    // Finding and opening come before any member changes, so if either throws, the dataset holds
    // nothing and its flags stay 0.
    TKuraSession& session = TKuraEngine::Instance().FindSession(sessionName_);
    TKuraDatabase& database = session.OpenDatabase(databaseName_);
    session_ = &session;
    database_ = &database;
    database_->AddClient(*this);
  } else if (dbFlags_ != 0 && flags == 0) {
    DatabaseReleasing();
    TKuraDatabase& database = *std::exchange(database_, nullptr);
    database.RemoveClient(*this);
    // The flags read zero and the pointers are cleared before CloseDatabase, so even if it throws
    // the dataset holds nothing.
    dbFlags_ = 0;
    std::exchange(session_, nullptr)->CloseDatabase(database);
  }
  dbFlags_ = flags;
}

void TKuraDBDataSet::InternalOpen() {
  // The use is set first so that the base open finds the database; on failure it is released again
  // and the error rethrown.
  SetDBFlag(kUseCursor, true);
  try {
    TKuraDataSet::InternalOpen();
  } catch (...) {
    SetDBFlag(kUseCursor, false);
    throw;
  }
}

void TKuraDBDataSet::InternalClose() {
  // The database is released even when closing the cursor fails.
  struct TRelease {
    TKuraDBDataSet& dataSet;
    ~TRelease() {
      try {
        dataSet.SetDBFlag(kUseCursor, false);
      } catch (const std::exception&) {
        // Releasing a database that its session already closed changes nothing.
      }
    }
  } release{*this};
  TKuraDataSet::InternalClose();
}

}  // namespace kura
