#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/tables/data_session.h"

namespace kura {

class TKuraDatabase;
class TKuraEngine;

enum class TSessionType : std::uint8_t { stLocal, stRemote };

// A session component: one engine session (while active) with its locking and
// change-detection settings and table passwords, and the database components that work in
// it. Settings marked "passed on" reach an active engine session at once; those marked
// "only while inactive" raise "Cannot perform this operation on an active session" when an
// active session is given a different value. Registered with the engine component for its
// whole life; used by one thread at a time.
class TKuraSession {
 public:
  using TNotifyEvent = std::function<void(TKuraSession&)>;
  // Asked for a table password; sets `continueSearch` when the table should look again
  // (the handler is expected to call AddPassword).
  using TPasswordEvent = std::function<void(TKuraSession&, bool& continueSearch)>;

  // A session of the process's engine component. `componentName` names automatic session
  // names ("<componentName>_<n>").
  explicit TKuraSession(std::string_view componentName = {});
  // Deactivates the session and releases its automatic number.
  ~TKuraSession();
  TKuraSession(const TKuraSession&) = delete;
  TKuraSession& operator=(const TKuraSession&) = delete;

  TKuraEngine& Engine() const noexcept { return engine_; }
  // The engine session; a program error (std::logic_error) while inactive.
  TDataSession& DataSession() const;

  bool Active() const noexcept { return dataSession_ != nullptr; }
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool IsDefault() const noexcept { return isDefault_; }
  // Wraps an engine session it did not create (for event handlers): deactivating it
  // only forgets the engine session.
  bool Attached() const noexcept { return attached_; }

  const std::string& SessionName() const noexcept { return sessionName_; }
  // A different name: refused on the automatic session, on an active session and when
  // another session has it ("Session name '%s' already exists").
  void SetSessionName(std::string_view name);
  bool AutoSessionName() const noexcept { return autoSessionNumber_ >= 0; }
  // On (only while inactive): the session takes the lowest free automatic number n and is
  // named "<componentName>_<n + 1>". Off: the number is released.
  void SetAutoSessionName(bool enabled);

  // Only while inactive.
  TSessionType SessionType() const noexcept { return sessionType_; }
  void SetSessionType(TSessionType type);
  // Copied into temporary databases.
  bool KeepConnections() const noexcept { return keepConnections_; }
  void SetKeepConnections(bool keep) noexcept { keepConnections_ = keep; }

  // Passed on.
  const std::string& PrivateDir() const noexcept { return privateDir_; }
  void SetPrivateDir(std::string_view directory);
  // Values above 100 are ignored.
  std::uint16_t ProgressSteps() const noexcept { return progressSteps_; }
  void SetProgressSteps(std::uint16_t steps);
  bool ForceBufferFlush() const noexcept { return forceBufferFlush_; }
  void SetForceBufferFlush(bool enabled);
  bool StrictChangeDetection() const noexcept { return strictChangeDetection_; }
  void SetStrictChangeDetection(bool enabled);
  std::uint8_t LockRetryCount() const noexcept { return lockRetryCount_; }
  void SetLockRetryCount(std::uint8_t count);
  std::uint16_t LockWaitTime() const noexcept { return lockWaitTime_; }
  void SetLockWaitTime(std::uint16_t milliseconds);
  TLockProtocol LockProtocol() const noexcept { return lockProtocol_; }
  void SetLockProtocol(TLockProtocol protocol);

  // Table passwords of the active session (at most 255 bytes each); an inactive session
  // raises "Cannot perform this operation on an inactive session".
  void AddPassword(std::string_view password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords();

  // The database component of that name (any case), connected and its use counted; a
  // name no component declares gets a temporary database component of this session. The
  // session is activated first.
  TKuraDatabase& OpenDatabase(std::string_view name);
  // Uncounts a use; the last use of a database without KeepConnection disconnects it (a
  // temporary one is freed).
  void CloseDatabase(TKuraDatabase& database);
  // The database components of the session, in registration order.
  const std::vector<TKuraDatabase*>& Databases() const noexcept { return databases_; }
  // The database of that name (any case) other than `except`, or null.
  TKuraDatabase* DatabaseNamed(std::string_view name, const TKuraDatabase* except = nullptr) const;

  TNotifyEvent OnStartup;
  TNotifyEvent OnShutdown;
  TPasswordEvent OnPassword;

 private:
  friend class TKuraEngine;
  friend class TKuraDatabase;

  // The engine component's default session.
  explicit TKuraSession(TKuraEngine& engine);
  // An active session attached to `session`, with its name and settings.
  TKuraSession(TKuraEngine& engine, TDataSession& session);
  friend std::shared_ptr<TKuraSession> AttachSession(TKuraEngine& engine, TDataSession& session);

  void Activate();
  void Deactivate();
  void RequireInactive() const;
  // Passes the settings to the engine session.
  void HandOverSettings();
  // The password request of the engine session.
  bool AskForPassword();
  void RenameForAutoSession();

  void AddDatabase(TKuraDatabase& database);
  void RemoveDatabase(TKuraDatabase& database) noexcept;
  // Frees a temporary database component of this session.
  void FreeTemporary(TKuraDatabase& database) noexcept;

  TKuraEngine& engine_;
  TDataSession* dataSession_ = nullptr;
  std::string componentName_;
  std::string sessionName_;
  bool isDefault_ = false;
  bool attached_ = false;
  std::int32_t autoSessionNumber_ = -1;
  // Makes the engine session's name unique in the process.
  std::uint64_t engineSessionNumber_;

  TSessionType sessionType_ = TSessionType::stLocal;
  bool keepConnections_ = true;
  std::string privateDir_;
  std::uint16_t progressSteps_ = TDataSession::kDefaultProgressSteps;
  bool forceBufferFlush_ = false;
  bool strictChangeDetection_ = false;
  std::uint8_t lockRetryCount_ = TDataSession::kDefaultLockRetryCount;
  std::uint16_t lockWaitTime_ = TDataSession::kDefaultLockWaitTime;
  TLockProtocol lockProtocol_ = TLockProtocol::lpPessimistic;

  std::vector<TKuraDatabase*> databases_;
  std::vector<std::unique_ptr<TKuraDatabase>> temporaries_;
};

// The session component that event handlers see for an engine session: made on first
// need, kept with the engine session and freed with it.
std::shared_ptr<TKuraSession> AttachSession(TKuraEngine& engine, TDataSession& session);

}  // namespace kura
