#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/md5.h"
#include "engine/common/component_data.h"
#include "engine/common/safe_object.h"
#include "engine/storage/locks/lock_retry.h"
#include "engine/storage/tables/data_password.h"
#include "engine/storage/tables/open_databases.h"

namespace kura {

class TDataDirectory;
class TDataEngine;
class TDataSession;

// When a record is locked for a change (pessimistic: at edit; optimistic: at post).
enum class TLockProtocol : std::uint8_t { lpPessimistic = 0, lpOptimistic = 1 };

// Asked when a table needs a password the session does not hold. The handler may add
// passwords to the session; its answer says whether the search is tried again.
using TPasswordEvent = std::function<bool(TDataSession& session)>;

// One user's working context, normally one per thread: lock and change-detection settings,
// the private directory for temporary tables, table passwords and open databases. Created
// and freed by the engine (`TDataEngine::CreateSession`), handed out as a handle, and used
// by one thread at a time; only the database list is guarded for other threads.
//
// A remote session would forward its operations to a database server; this engine has no
// remote client, so the kind is only recorded.
class TDataSession : public TSafeObject, public TComponentData {
 public:
  static constexpr std::size_t kMaxSessionNameLength = 255;
  static constexpr std::uint16_t kDefaultProgressSteps = 20;
  static constexpr std::uint16_t kMaxProgressSteps = 100;
  static constexpr std::uint8_t kDefaultLockRetryCount = 15;
  static constexpr std::uint16_t kDefaultLockWaitTime = 100;

  // The name is cut to 255 bytes.
  TDataSession(TDataEngine& engine, std::string_view sessionName);
  // Closes the open databases (the last opened first) and drops the passwords.
  ~TDataSession();
  TDataSession(const TDataSession&) = delete;
  TDataSession& operator=(const TDataSession&) = delete;

  TDataEngine& Engine() const noexcept { return engine_; }
  const std::string& SessionName() const noexcept { return sessionName_; }

  bool Remote() const noexcept { return remote_; }
  void SetRemote(bool remote) noexcept { remote_ = remote; }

  // Progress reports of long operations per run; values above 100 are ignored.
  std::uint16_t ProgressSteps() const noexcept { return progressSteps_; }
  void SetProgressSteps(std::uint16_t steps) noexcept;
  // Every table write is followed by a flush to disk.
  bool ForceBufferFlush() const noexcept { return forceBufferFlush_; }
  void SetForceBufferFlush(bool enabled) noexcept { forceBufferFlush_ = enabled; }
  // Cursors hold the table read lock (with the change check) through every read operation.
  bool StrictChangeDetection() const noexcept { return strictChangeDetection_; }
  void SetStrictChangeDetection(bool enabled) noexcept { strictChangeDetection_ = enabled; }
  // Retries and wait (milliseconds) of record, table and semaphore locks.
  std::uint8_t LockRetryCount() const noexcept { return lockRetryCount_; }
  void SetLockRetryCount(std::uint8_t count) noexcept { lockRetryCount_ = count; }
  std::uint16_t LockWaitTime() const noexcept { return lockWaitTime_; }
  void SetLockWaitTime(std::uint16_t milliseconds) noexcept { lockWaitTime_ = milliseconds; }
  TLockProtocol LockProtocol() const noexcept { return lockProtocol_; }
  void SetLockProtocol(TLockProtocol protocol) noexcept { lockProtocol_ = protocol; }
  // The settings above as the data files' locks use them.
  TSessionLockSettings LockSettings() const noexcept;

  // Where the session's temporary tables go, ending in "/": the system's temporary
  // directory ($TMPDIR, else /tmp) unless set. An empty value restores that default; "\"
  // separators become "/".
  const std::string& PrivateDir() const noexcept { return privateDir_; }
  void SetPrivateDir(std::string_view directory);

  // The value most recently given to an AutoInc field by this session.
  std::int32_t LastAutoIncValue() const noexcept { return lastAutoIncValue_; }
  void SetLastAutoIncValue(std::int32_t value) noexcept { lastAutoIncValue_ = value; }

  // Table passwords, compared exactly. Adding an empty or present password does nothing; a
  // removed password is kept, and adding its text again brings back the same object with
  // its cipher context.
  void AddPassword(std::string_view password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords();
  const TDataPassword* FindPasswordByText(std::string_view password) const;
  // The first held password whose cipher turns the stored check value into its digest.
  TDataPassword* FindPasswordByCheckValue(const TMd5Digest& checkValue);
  std::size_t PasswordCount() const noexcept { return passwords_.size(); }

  void SetPasswordEvent(TPasswordEvent event) { passwordEvent_ = std::move(event); }
  // Raises the password event: whether the search should be repeated (false without one).
  bool AskForPassword();
  // The password search of an encrypted table's open: the held passwords, then the password
  // event as long as it asks for another search. Null when none fits (the table raises 10498).
  TDataPassword* FindOrAskPassword(const TMd5Digest& checkValue);

  // Opens a database: "Memory" (any letter case) is the process's in-memory database, any
  // other value a directory path ("" the current working directory). A database this session
  // has open already (the same directory, or "Memory") is shared and its use count raised.
  TDataDirectory& OpenDatabase(std::string_view database);
  // Lowers the use count; the last close frees the directory, which closes its tables. False
  // for a directory this session does not have open.
  bool CloseDatabase(const TDataDirectory& directory);

  // The databases open in this session ("Memory" and directories).
  TOpenDatabaseList<TDataDirectory>& Databases() noexcept { return databases_; }
  const TOpenDatabaseList<TDataDirectory>& Databases() const noexcept { return databases_; }

 private:
  using TPasswordList = std::vector<std::unique_ptr<TDataPassword>>;

  TDataEngine& engine_;
  std::string sessionName_;
  bool remote_ = false;
  std::uint16_t progressSteps_ = kDefaultProgressSteps;
  bool forceBufferFlush_ = false;
  bool strictChangeDetection_ = false;
  std::uint8_t lockRetryCount_ = kDefaultLockRetryCount;
  std::uint16_t lockWaitTime_ = kDefaultLockWaitTime;
  TLockProtocol lockProtocol_ = TLockProtocol::lpPessimistic;
  std::string privateDir_;
  std::int32_t lastAutoIncValue_ = 0;

  TPasswordList passwords_;
  // Removed passwords, kept with their cipher contexts for reuse.
  TPasswordList removedPasswords_;
  TPasswordEvent passwordEvent_;

  // Declared last: closed first, while everything above still exists.
  TOpenDatabaseList<TDataDirectory> databases_;
};

}  // namespace kura
