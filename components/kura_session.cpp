/*
 * Keeps a named session over an engine data session. Construction registers it with the engine,
 * and the first one registered becomes the default. Activation creates the data session and hands
 * it the stored settings; deactivation disconnects or frees the databases, newest first, and frees
 * the data session. An attached session wraps an existing data session, copies its settings and
 * never frees it. OpenDatabase and CloseDatabase count uses, and databases made on demand are
 * owned here and freed once unused.
 */
#include "components/kura_session.h"

#include <algorithm>
#include <stdexcept>

#include "components/component_texts.h"
#include "components/kura_database.h"
#include "components/kura_engine.h"
#include "engine/common/component_error_texts.h"
#include "engine/common/cp932_cut.h"
#include "platform/dataset/database_error.h"
#include "platform/text/name_compare.h"

namespace kura {
namespace {

// Passwords reach the engine session as short strings.
constexpr std::size_t kMaxSessionPasswordLength = 255;

}  // namespace

// The component name is kept for the automatic session names.
TKuraSession::TKuraSession(std::string_view componentName) : TKuraSession(TKuraEngine::Instance()) {
  componentName_ = componentName;
}

TKuraSession::TKuraSession(TKuraEngine& engine)
    : engine_(engine), engineSessionNumber_(engine.NextEngineSessionNumber()) {
  // This is computed before the session is registered, so only the first session gets it.
  isDefault_ = engine_.SessionCount() == 0;
  engine_.RegisterSession(*this);
}

// Marked attached, so neither Deactivate nor the destructor frees the borrowed data session.
TKuraSession::TKuraSession(TKuraEngine& engine, TDataSession& session) : TKuraSession(engine) {
  sessionName_ = session.SessionName();
  privateDir_ = session.PrivateDir();
  progressSteps_ = session.ProgressSteps();
  forceBufferFlush_ = session.ForceBufferFlush();
  strictChangeDetection_ = session.StrictChangeDetection();
  lockRetryCount_ = session.LockRetryCount();
  lockWaitTime_ = session.LockWaitTime();
  lockProtocol_ = session.LockProtocol();
  dataSession_ = &session;
  attached_ = true;
}

std::shared_ptr<TKuraSession> AttachSession(TKuraEngine& engine, TDataSession& session) {
  return std::shared_ptr<TKuraSession>(new TKuraSession(engine, session));
}

TKuraSession::~TKuraSession() {
  // Errors while databases close are swallowed so that the rest of the teardown still runs.
  try {
    Deactivate();
  } catch (const std::exception&) {
    // The engine session is freed whatever failed while its databases closed.
  }
  // dataSession_ is still set here only when Deactivate threw before clearing it.
  if (dataSession_ != nullptr && !attached_) engine_.Storage().FreeSession(std::exchange(dataSession_, nullptr));
  temporaries_.clear();
  // Databases still listed lose their pointer back to this session.
  for (TKuraDatabase* database : databases_) database->session_ = nullptr;
  engine_.ReleaseAutoSessionNumber(autoSessionNumber_);
  engine_.UnregisterSession(*this);
}

TDataSession& TKuraSession::DataSession() const {
  if (dataSession_ == nullptr) throw std::logic_error("the session '" + sessionName_ + "' is not active");
  return *dataSession_;
}

void TKuraSession::RequireInactive() const {
  if (Active()) platform::RaiseDatabaseError(kMsgActiveSession);
}

// --- Activation

void TKuraSession::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    Activate();
  } else {
    Deactivate();
  }
}

void TKuraSession::Activate() {
  if (engine_.EngineType() == TEngineType::etServer && sessionType_ == TSessionType::stRemote) {
    platform::RaiseDatabaseError(kMsgRemoteSessionInServer);
  }
  engine_.SetActive(true);
  if (OnStartup) OnStartup(*this);
  // The name is checked only after OnStartup has run, so the handler can still supply one.
  if (sessionName_.empty()) platform::RaiseDatabaseError(kMsgSessionNameMissing);
  // A session other than the default needs the default to be active first.
  if (!isDefault_) engine_.DefaultSession().SetActive(true);
  if (sessionType_ == TSessionType::stRemote) platform::RaiseDatabaseError(kMsgRemoteSessionsUnavailable);
  // For example, "Main" with engine session number 3 gives "Main_3", which is then cut to the
  // engine's length limit.
  const std::string engineName = sessionName_ + "_" + std::to_string(engineSessionNumber_);
  dataSession_ = engine_.Storage().CreateSession(CutCp932(engineName, TDataSession::kMaxSessionNameLength));
  try {
    HandOverSettings();
    // If handing over settings fails, Deactivate frees the new data session before the error goes
    // on.
    dataSession_->SetPasswordEvent([this](TDataSession&) { return AskForPassword(); });
  } catch (...) {
    Deactivate();
    throw;
  }
}

void TKuraSession::HandOverSettings() {
  dataSession_->SetRemote(false);
  dataSession_->SetPrivateDir(privateDir_);
  dataSession_->SetStrictChangeDetection(strictChangeDetection_);
  dataSession_->SetForceBufferFlush(forceBufferFlush_);
  dataSession_->SetLockRetryCount(lockRetryCount_);
  dataSession_->SetLockWaitTime(lockWaitTime_);
  dataSession_->SetLockProtocol(lockProtocol_);
  dataSession_->SetProgressSteps(progressSteps_);
}

void TKuraSession::Deactivate() {
  if (!Active()) return;
  // The last registered database closes first.
  const std::vector<TKuraDatabase*> databases = databases_;
  for (auto database = databases.rbegin(); database != databases.rend(); ++database) {
    if ((*database)->Temporary()) {
      FreeTemporary(**database);
    } else {
      (*database)->SetConnected(false);
    }
  }
  TDataSession* session = std::exchange(dataSession_, nullptr);
  if (!attached_) engine_.Storage().FreeSession(session);
  if (OnShutdown) OnShutdown(*this);
}

bool TKuraSession::AskForPassword() {
  if (OnPassword) {
    // The handler decides, starting from false. Without a handler a server engine never asks, and
    // otherwise the engine's dialog is used when one is set.
    bool continueSearch = false;
    OnPassword(*this, continueSearch);
    return continueSearch;
  }
  if (engine_.EngineType() == TEngineType::etServer) return false;
  return engine_.PasswordDialog() ? engine_.PasswordDialog()(*this) : false;
}

// --- Names

void TKuraSession::SetSessionName(std::string_view name) {
  if (name == sessionName_) return;
  // An automatic name cannot be replaced by hand. Uniqueness is checked against every other
  // session, skipping this one.
  if (AutoSessionName()) platform::RaiseDatabaseError(kMsgActiveAutoSession);
  RequireInactive();
  if (engine_.SessionNamed(name, this) != nullptr) platform::RaiseDatabaseError(kMsgSessionNameExists, name);
  sessionName_ = name;
}

void TKuraSession::SetAutoSessionName(bool enabled) {
  if (enabled == AutoSessionName()) return;
  if (!enabled) {
    // Turning automatic names off hands the number back but keeps the current name.
    engine_.ReleaseAutoSessionNumber(std::exchange(autoSessionNumber_, -1));
    return;
  }
  RequireInactive();
  autoSessionNumber_ = engine_.TakeAutoSessionNumber();
  // The number is shown plus one, so number 0 for a component "Session" gives "Session_1".
  sessionName_ = componentName_ + "_" + std::to_string(autoSessionNumber_ + 1);
}

// --- Settings

void TKuraSession::SetSessionType(TSessionType type) {
  if (type == sessionType_) return;
  RequireInactive();
  sessionType_ = type;
}

void TKuraSession::SetPrivateDir(std::string_view directory) {
  // Each setting is stored and forwarded only while active; HandOverSettings applies the stored
  // values at the next activation.
  privateDir_ = directory;
  if (Active()) dataSession_->SetPrivateDir(privateDir_);
}

void TKuraSession::SetProgressSteps(std::uint16_t steps) {
  // A value above the engine's maximum is ignored without an error.
  if (steps > TDataSession::kMaxProgressSteps) return;
  progressSteps_ = steps;
  if (Active()) dataSession_->SetProgressSteps(steps);
}

void TKuraSession::SetForceBufferFlush(bool enabled) {
  forceBufferFlush_ = enabled;
  if (Active()) dataSession_->SetForceBufferFlush(enabled);
}

void TKuraSession::SetStrictChangeDetection(bool enabled) {
  strictChangeDetection_ = enabled;
  if (Active()) dataSession_->SetStrictChangeDetection(enabled);
}

void TKuraSession::SetLockRetryCount(std::uint8_t count) {
  lockRetryCount_ = count;
  if (Active()) dataSession_->SetLockRetryCount(count);
}

void TKuraSession::SetLockWaitTime(std::uint16_t milliseconds) {
  lockWaitTime_ = milliseconds;
  if (Active()) dataSession_->SetLockWaitTime(milliseconds);
}

void TKuraSession::SetLockProtocol(TLockProtocol protocol) {
  lockProtocol_ = protocol;
  if (Active()) dataSession_->SetLockProtocol(protocol);
}

// --- Passwords

void TKuraSession::AddPassword(std::string_view password) {
  if (!Active()) platform::RaiseDatabaseError(kMsgInactiveSession);
  // Passwords need an active session and are cut to 255 bytes before they go to the engine.
  dataSession_->AddPassword(CutCp932(password, kMaxSessionPasswordLength));
}

void TKuraSession::RemovePassword(std::string_view password) {
  if (!Active()) platform::RaiseDatabaseError(kMsgInactiveSession);
  dataSession_->RemovePassword(CutCp932(password, kMaxSessionPasswordLength));
}

void TKuraSession::RemoveAllPasswords() {
  if (!Active()) platform::RaiseDatabaseError(kMsgInactiveSession);
  dataSession_->RemoveAllPasswords();
}

// --- Databases

TKuraDatabase* TKuraSession::DatabaseNamed(std::string_view name, const TKuraDatabase* except) const {
  for (TKuraDatabase* database : databases_) {
    // Names match without regard to case, and `except` lets a database look for clashes other than
    // itself.
    if (database != except && platform::SameNameIgnoringCase(database->DatabaseName(), name)) return database;
  }
  return nullptr;
}

TKuraDatabase& TKuraSession::OpenDatabase(std::string_view name) {
  // Activates the session if needed. A database not yet known is made on demand and owned here; if
  // it fails to connect it is freed again and the error goes on.
  SetActive(true);
  TKuraDatabase* database = DatabaseNamed(name);
  if (database == nullptr) {
    auto temporary = std::unique_ptr<TKuraDatabase>(new TKuraDatabase(*this, name));
    database = temporary.get();
    temporaries_.push_back(std::move(temporary));
    try {
      database->SetConnected(true);
    } catch (...) {
      FreeTemporary(*database);
      throw;
    }
  } else {
    database->SetConnected(true);
  }
  // The use count rises only after a successful connection.
  ++database->useCount_;
  return *database;
}

void TKuraSession::CloseDatabase(TKuraDatabase& database) {
  // Clamped at zero, so extra closes do no harm. The database stays connected while still used,
  // when it keeps its connection, or while it is already disconnecting.
  database.useCount_ = std::max(database.useCount_ - 1, 0);
  if (database.useCount_ > 0 || database.KeepConnection() || database.disconnecting_) return;
  if (database.Temporary()) {
    FreeTemporary(database);
  } else {
    database.SetConnected(false);
  }
}

void TKuraSession::AddDatabase(TKuraDatabase& database) { databases_.push_back(&database); }

void TKuraSession::RemoveDatabase(TKuraDatabase& database) noexcept { std::erase(databases_, &database); }

void TKuraSession::FreeTemporary(TKuraDatabase& database) noexcept {
  const auto owned = std::find_if(temporaries_.begin(), temporaries_.end(),
                                  [&](const auto& temporary) { return temporary.get() == &database; });
  if (owned == temporaries_.end()) return;
  // Out of the list before it is destroyed, so that its disconnection does not find it.
  std::unique_ptr<TKuraDatabase> freed = std::move(*owned);
  temporaries_.erase(owned);
}

}  // namespace kura
