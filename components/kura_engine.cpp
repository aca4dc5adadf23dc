/*
 * Holds the one engine component of the process, made by the first reference object and freed with
 * the last, with at most two references alive at once. The component owns a storage engine and
 * forwards buffer limits, file extensions and activation to it, raising buffer values to minimums
 * and adding a leading dot to extensions. Its constructor connects the storage's change hooks and
 * custom function calls to the component's events and makes the default session. Sessions register
 * and unregister under their own lock, and stopping the engine stops the registered sessions,
 * newest first, before the storage. Engine type, record count filtering and server settings can
 * change only while inactive.
 */
#include "components/kura_engine.h"

#include <algorithm>
#include <stdexcept>

#include "components/kura_session.h"
#include "engine/common/component_error_texts.h"
#include "platform/dataset/database_error.h"
#include "platform/text/name_compare.h"

namespace kura {
namespace {

// The one engine component of the process and its references.
std::mutex instanceLock;
// Set only while a reference exists; the reference count guards it together with instanceLock.
std::unique_ptr<TKuraEngine> instance;
int references = 0;
constexpr int kMaxReferences = 2;

// Smallest values the buffer setters pass to the storage.
constexpr std::int32_t kMinDataBufferSize = 8192;
constexpr std::int32_t kMinDataBufferCount = 16;
constexpr std::int32_t kMinIndexBufferSize = 32768;
constexpr std::int32_t kMinIndexBufferCount = 8;
constexpr std::int32_t kMinBlobBufferSize = 8192;
constexpr std::int32_t kMinBlobBufferCount = 32;

// E.g. 4096 against a minimum of 8192 gives 8192; a negative value also becomes the minimum, so
// the cast never wraps.
std::uint32_t AtLeast(std::int32_t value, std::int32_t minimum) {
  return static_cast<std::uint32_t>(std::max(value, minimum));
}

}  // namespace

// Raises std::logic_error when no reference has made the component.
TKuraEngine& TKuraEngine::Instance() {
  const std::lock_guard lock(instanceLock);
  if (instance == nullptr) throw std::logic_error("no engine component exists");
  return *instance;
}

TKuraEngine::TKuraEngine() : storage_(std::make_unique<TDataEngine>()) {
  // The hooks and the custom function handler both capture this component; the handler passes each
  // call to OnCustomFunction.
  storage_->SetChangeHooks(std::make_shared<const TChangeHooks>(ChangeHooksOf(*this)));
  storage_->CustomFunctions().SetHandler(
      [this](const std::string& name, const TCustomFunctionDefinition&, std::span<const TCustomArgument> arguments) {
        return CallCustomFunctionEvent(OnCustomFunction, *this, name, arguments);
      });
  defaultSession_ = std::unique_ptr<TKuraSession>(new TKuraSession(*this));
  defaultSession_->SetSessionName(kDefaultSessionName);
}

// If stopping fails, the catch still deactivates the storage; the default session is freed only
// after that.
TKuraEngine::~TKuraEngine() {
  try {
    SetActive(false);
  } catch (const std::exception&) {
    // Stopping frees every engine session and file whatever failed on the way.
    storage_->Deactivate();
  }
  defaultSession_.reset();
}

void TKuraEngine::SetActive(bool active) {
  // Setting the current state does nothing.
  if (active == Active()) return;
  if (active) {
    // OnStartup runs first, then the custom functions are defined, and only then does the storage
    // start.
    if (OnStartup) OnStartup(*this);
    storage_->CustomFunctions().Define(functions_.EngineDefinitions());
    storage_->Activate();
    return;
  }
  std::vector<TKuraSession*> sessions;
  {
    // The list is copied under the lock and walked without it, so the lock is not held while the
    // sessions stop.
    const std::lock_guard lock(sessionsLock_);
    sessions = sessions_;
  }
  for (auto session = sessions.rbegin(); session != sessions.rend(); ++session) (*session)->SetActive(false);
  storage_->Deactivate();
  if (OnShutdown) OnShutdown(*this);
}

void TKuraEngine::RequireInactive() const {
  if (Active()) platform::RaiseDatabaseError(kMsgEngineActive);
}

// An unchanged value returns before the check, so setting the same value is allowed while active.
void TKuraEngine::SetEngineType(TEngineType type) {
  if (type == engineType_) return;
  RequireInactive();
  engineType_ = type;
}

void TKuraEngine::SetFilterRecordCounts(bool enabled) {
  if (enabled == filterRecordCounts_) return;
  RequireInactive();
  filterRecordCounts_ = enabled;
}

void TKuraEngine::SetServerSettings(const TKuraServerSettings& settings) {
  if (settings == serverSettings_) return;
  RequireInactive();
  serverSettings_ = settings;
}

std::int32_t TKuraEngine::MaxTableDataBufferSize() const noexcept {
  return static_cast<std::int32_t>(storage_->MaxTableDataBufferSize());
}
void TKuraEngine::SetMaxTableDataBufferSize(std::int32_t size) {
  storage_->SetMaxTableDataBufferSize(AtLeast(size, kMinDataBufferSize));
}
std::int32_t TKuraEngine::MaxTableDataBufferCount() const noexcept {
  return static_cast<std::int32_t>(storage_->MaxTableDataBufferCount());
}
void TKuraEngine::SetMaxTableDataBufferCount(std::int32_t count) {
  storage_->SetMaxTableDataBufferCount(AtLeast(count, kMinDataBufferCount));
}
std::int32_t TKuraEngine::MaxTableIndexBufferSize() const noexcept {
  return static_cast<std::int32_t>(storage_->MaxTableIndexBufferSize());
}
void TKuraEngine::SetMaxTableIndexBufferSize(std::int32_t size) {
  storage_->SetMaxTableIndexBufferSize(AtLeast(size, kMinIndexBufferSize));
}
std::int32_t TKuraEngine::MaxTableIndexBufferCount() const noexcept {
  return static_cast<std::int32_t>(storage_->MaxTableIndexBufferCount());
}
void TKuraEngine::SetMaxTableIndexBufferCount(std::int32_t count) {
  storage_->SetMaxTableIndexBufferCount(AtLeast(count, kMinIndexBufferCount));
}
std::int32_t TKuraEngine::MaxTableBlobBufferSize() const noexcept {
  return static_cast<std::int32_t>(storage_->MaxTableBlobBufferSize());
}
void TKuraEngine::SetMaxTableBlobBufferSize(std::int32_t size) {
  storage_->SetMaxTableBlobBufferSize(AtLeast(size, kMinBlobBufferSize));
}
std::int32_t TKuraEngine::MaxTableBlobBufferCount() const noexcept {
  return static_cast<std::int32_t>(storage_->MaxTableBlobBufferCount());
}
void TKuraEngine::SetMaxTableBlobBufferCount(std::int32_t count) {
  storage_->SetMaxTableBlobBufferCount(AtLeast(count, kMinBlobBufferCount));
}

// Adds the leading dot when missing: "dat" becomes ".dat", while ".dat" stays as it is.
void TKuraEngine::SetExtension(void (TEngineServices::*setter)(std::string_view), std::string_view extension) {
  if (extension.starts_with('.')) {
    (storage_.get()->*setter)(extension);
  } else {
    (storage_.get()->*setter)("." + std::string(extension));
  }
}

void TKuraEngine::SetTableDataExtension(std::string_view e) { SetExtension(&TEngineServices::SetTableDataExtension, e); }
void TKuraEngine::SetTableIndexExtension(std::string_view e) { SetExtension(&TEngineServices::SetTableIndexExtension, e); }
void TKuraEngine::SetTableBlobExtension(std::string_view e) { SetExtension(&TEngineServices::SetTableBlobExtension, e); }
void TKuraEngine::SetTableDataBackupExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableDataBackupExtension, e);
}
void TKuraEngine::SetTableIndexBackupExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableIndexBackupExtension, e);
}
void TKuraEngine::SetTableBlobBackupExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableBlobBackupExtension, e);
}
void TKuraEngine::SetTableDataUpgradeExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableDataUpgradeExtension, e);
}
void TKuraEngine::SetTableIndexUpgradeExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableIndexUpgradeExtension, e);
}
void TKuraEngine::SetTableBlobUpgradeExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableBlobUpgradeExtension, e);
}
void TKuraEngine::SetTableDataTempExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableDataTempExtension, e);
}
void TKuraEngine::SetTableIndexTempExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableIndexTempExtension, e);
}
void TKuraEngine::SetTableBlobTempExtension(std::string_view e) {
  SetExtension(&TEngineServices::SetTableBlobTempExtension, e);
}

// --- Sessions

TKuraSession& TKuraEngine::FindSession(std::string_view name) const {
  // An empty name means the default session; an unknown name raises a database error.
  if (name.empty()) return DefaultSession();
  TKuraSession* session = SessionNamed(name);
  if (session == nullptr) platform::RaiseDatabaseError(kMsgSessionNameInvalid, name);
  return *session;
}

// Names match ignoring case; `except` lets a session leave itself out when looking for another
// with the same name.
TKuraSession* TKuraEngine::SessionNamed(std::string_view name, const TKuraSession* except) const {
  const std::lock_guard lock(sessionsLock_);
  for (TKuraSession* session : sessions_) {
    if (session != except && SameNameIgnoringCase(session->SessionName(), name)) return session;
  }
  return nullptr;
}

std::size_t TKuraEngine::SessionCount() const {
  const std::lock_guard lock(sessionsLock_);
  return sessions_.size();
}

void TKuraEngine::RegisterSession(TKuraSession& session) {
  const std::lock_guard lock(sessionsLock_);
  sessions_.push_back(&session);
}

void TKuraEngine::UnregisterSession(TKuraSession& session) noexcept {
  const std::lock_guard lock(sessionsLock_);
  std::erase(sessions_, &session);
}

// Takes the lowest free number: with flags {true, false, true} it returns 1; with none free it
// appends one and returns the old size.
std::int32_t TKuraEngine::TakeAutoSessionNumber() {
  const std::lock_guard lock(sessionsLock_);
  const auto free = std::find(autoSessionNumbers_.begin(), autoSessionNumbers_.end(), false);
  const auto number = static_cast<std::int32_t>(free - autoSessionNumbers_.begin());
  if (free == autoSessionNumbers_.end()) {
    autoSessionNumbers_.push_back(true);
  } else {
    *free = true;
  }
  return number;
}

void TKuraEngine::ReleaseAutoSessionNumber(std::int32_t number) noexcept {
  const std::lock_guard lock(sessionsLock_);
  // Numbers out of range are ignored.
  if (number >= 0 && static_cast<std::size_t>(number) < autoSessionNumbers_.size()) {
    autoSessionNumbers_[static_cast<std::size_t>(number)] = false;
  }
}

// --- References

TKuraEngineRef::TKuraEngineRef()
    : engine_([]() -> TKuraEngine& {
        const std::lock_guard lock(instanceLock);
        if (references == kMaxReferences) platform::RaiseDatabaseError(kMsgEngineAlreadyExists);
        if (instance == nullptr) instance.reset(new TKuraEngine());
        ++references;
        return *instance;
      }()) {}

TKuraEngineRef::~TKuraEngineRef() {
  // Freed outside the lock: stopping the engine may take a while.
  std::unique_ptr<TKuraEngine> last;
  {
    const std::lock_guard lock(instanceLock);
    // Only the last reference takes the component out of the slot; it is destroyed when `last`
    // goes out of scope.
    if (--references == 0) last = std::move(instance);
  }
}

}  // namespace kura
