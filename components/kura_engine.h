#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "components/component_texts.h"
#include "components/kura_change_events.h"
#include "components/kura_functions.h"
#include "engine/storage/tables/data_engine.h"

namespace kura {

class TKuraSession;

enum class TEngineType : std::uint8_t { etClient, etServer };

// What the database server would be configured with; kept for an engine of server type.
// No password is built in: the server's passwords start empty and must be set.
struct TKuraServerSettings {
  std::string serverName = "KURASRVR";
  std::string serverDescription = "Kura Database Server";
  std::string serverMainAddress;
  std::int32_t serverMainPort = 12005;
  std::int32_t serverMainThreadCacheSize = 10;
  std::string serverAdminAddress;
  std::int32_t serverAdminPort = 12006;
  std::int32_t serverAdminThreadCacheSize = 1;
  bool serverEncryptedOnly = false;
  std::string serverEncryptionPassword;
  std::string serverConfigFileName = "kurasrvr.scf";
  std::string serverConfigPassword;
  friend bool operator==(const TKuraServerSettings&, const TKuraServerSettings&) = default;
};

// The engine component: the one storage engine of the process, its settings as
// properties, and the registry of session components (the first registered is the
// default session). Settings change only while the engine is inactive ("Cannot perform
// this operation when the engine is active"); setting a current value does nothing.
//
// The process has one: TKuraEngineRef creates it with the default session "Default" and
// frees it with its last reference. Session components must end before it.
//
// Its trigger and error events (TKuraChangeEvents) reach every record change of the
// engine's cursors that have triggers.
class TKuraEngine : public TKuraChangeEvents {
 public:
  using TNotifyEvent = std::function<void(TKuraEngine&)>;
  // Asked for a table password when a session has no OnPassword handler: whether the
  // table should look again (the dialog is expected to add a password).
  using TPasswordDialog = std::function<bool(TKuraSession&)>;

  // The process's engine component; a program error (std::logic_error) without one.
  static TKuraEngine& Instance();

  // Stops the engine; the default session ends with it.
  ~TKuraEngine();
  TKuraEngine(const TKuraEngine&) = delete;
  TKuraEngine& operator=(const TKuraEngine&) = delete;

  TDataEngine& Storage() noexcept { return *storage_; }

  bool Active() const noexcept { return storage_->Active(); }
  // Start: OnStartup, the custom functions, then the storage engine (a function without an
  // engine type for its result or a parameter leaves the engine inactive). Stop: every
  // registered session is deactivated (last registered first), the storage engine stops,
  // OnShutdown.
  void SetActive(bool active);

  std::string EngineVersion() const { return std::string(kKuraEngineVersion); }
  void SetEngineVersion(std::string_view) noexcept {}
  TEngineType EngineType() const noexcept { return engineType_; }
  void SetEngineType(TEngineType type);
  const std::string& EngineSignature() const noexcept { return storage_->EngineSignature(); }
  void SetEngineSignature(std::string_view signature) { storage_->SetEngineSignature(signature); }
  bool LargeFileSupport() const noexcept { return storage_->LargeFileSupport(); }
  void SetLargeFileSupport(bool enabled) { storage_->SetLargeFileSupport(enabled); }
  // Read by the datasets' record counts.
  bool FilterRecordCounts() const noexcept { return filterRecordCounts_; }
  void SetFilterRecordCounts(bool enabled);
  const std::string& LockFileName() const noexcept { return storage_->LockFileName(); }
  void SetLockFileName(std::string_view name) { storage_->SetLockFileName(name); }

  // Cache budgets per table; smaller values become the minimum (8192, 16, 32768, 8, 8192, 32).
  std::int32_t MaxTableDataBufferSize() const noexcept;
  void SetMaxTableDataBufferSize(std::int32_t size);
  std::int32_t MaxTableDataBufferCount() const noexcept;
  void SetMaxTableDataBufferCount(std::int32_t count);
  std::int32_t MaxTableIndexBufferSize() const noexcept;
  void SetMaxTableIndexBufferSize(std::int32_t size);
  std::int32_t MaxTableIndexBufferCount() const noexcept;
  void SetMaxTableIndexBufferCount(std::int32_t count);
  std::int32_t MaxTableBlobBufferSize() const noexcept;
  void SetMaxTableBlobBufferSize(std::int32_t size);
  std::int32_t MaxTableBlobBufferCount() const noexcept;
  void SetMaxTableBlobBufferCount(std::int32_t count);

  // File extensions; a value that does not start with "." gets one in front.
  const std::string& TableDataExtension() const noexcept { return storage_->TableDataExtension(); }
  void SetTableDataExtension(std::string_view extension);
  const std::string& TableIndexExtension() const noexcept { return storage_->TableIndexExtension(); }
  void SetTableIndexExtension(std::string_view extension);
  const std::string& TableBlobExtension() const noexcept { return storage_->TableBlobExtension(); }
  void SetTableBlobExtension(std::string_view extension);
  const std::string& TableDataBackupExtension() const noexcept { return storage_->TableDataBackupExtension(); }
  void SetTableDataBackupExtension(std::string_view extension);
  const std::string& TableIndexBackupExtension() const noexcept { return storage_->TableIndexBackupExtension(); }
  void SetTableIndexBackupExtension(std::string_view extension);
  const std::string& TableBlobBackupExtension() const noexcept { return storage_->TableBlobBackupExtension(); }
  void SetTableBlobBackupExtension(std::string_view extension);
  const std::string& TableDataUpgradeExtension() const noexcept { return storage_->TableDataUpgradeExtension(); }
  void SetTableDataUpgradeExtension(std::string_view extension);
  const std::string& TableIndexUpgradeExtension() const noexcept { return storage_->TableIndexUpgradeExtension(); }
  void SetTableIndexUpgradeExtension(std::string_view extension);
  const std::string& TableBlobUpgradeExtension() const noexcept { return storage_->TableBlobUpgradeExtension(); }
  void SetTableBlobUpgradeExtension(std::string_view extension);
  const std::string& TableDataTempExtension() const noexcept { return storage_->TableDataTempExtension(); }
  void SetTableDataTempExtension(std::string_view extension);
  const std::string& TableIndexTempExtension() const noexcept { return storage_->TableIndexTempExtension(); }
  void SetTableIndexTempExtension(std::string_view extension);
  const std::string& TableBlobTempExtension() const noexcept { return storage_->TableBlobTempExtension(); }
  void SetTableBlobTempExtension(std::string_view extension);

  bool CreateTempTablesInDatabase() const noexcept { return storage_->CreateTempTablesInDatabase(); }
  void SetCreateTempTablesInDatabase(bool enabled) { storage_->SetCreateTempTablesInDatabase(enabled); }
  // A value above 100 is ignored.
  std::uint8_t TableFilterIndexThreshhold() const noexcept { return storage_->TableFilterIndexThreshhold(); }
  void SetTableFilterIndexThreshhold(std::uint8_t percent) { storage_->SetTableFilterIndexThreshhold(percent); }
  std::uint16_t TableReadLockWaitTime() const noexcept { return storage_->TableReadLockWaitTime(); }
  void SetTableReadLockWaitTime(std::uint16_t ms) { storage_->SetTableReadLockWaitTime(ms); }
  std::uint16_t TableReadLockRetryCount() const noexcept { return storage_->TableReadLockRetryCount(); }
  void SetTableReadLockRetryCount(std::uint16_t count) { storage_->SetTableReadLockRetryCount(count); }
  std::uint16_t TableWriteLockWaitTime() const noexcept { return storage_->TableWriteLockWaitTime(); }
  void SetTableWriteLockWaitTime(std::uint16_t ms) { storage_->SetTableWriteLockWaitTime(ms); }
  std::uint16_t TableWriteLockRetryCount() const noexcept { return storage_->TableWriteLockRetryCount(); }
  void SetTableWriteLockRetryCount(std::uint16_t count) { storage_->SetTableWriteLockRetryCount(count); }
  std::uint16_t TableTransLockWaitTime() const noexcept { return storage_->TableTransLockWaitTime(); }
  void SetTableTransLockWaitTime(std::uint16_t ms) { storage_->SetTableTransLockWaitTime(ms); }
  std::uint16_t TableTransLockRetryCount() const noexcept { return storage_->TableTransLockRetryCount(); }
  void SetTableTransLockRetryCount(std::uint16_t count) { storage_->SetTableTransLockRetryCount(count); }
  std::uint16_t TableMaxReadLockCount() const noexcept { return storage_->TableMaxReadLockCount(); }
  void SetTableMaxReadLockCount(std::uint16_t count) { storage_->SetTableMaxReadLockCount(count); }

  const TKuraServerSettings& ServerSettings() const noexcept { return serverSettings_; }
  void SetServerSettings(const TKuraServerSettings& settings);

  // The custom functions filters and SQL may call; handed to the engine when it starts.
  TKuraFunctions& Functions() noexcept { return functions_; }
  const TKuraFunctions& Functions() const noexcept { return functions_; }
  // Copies the items; refused while the engine is active.
  void SetFunctions(const TKuraFunctions& functions) { functions_.Assign(functions); }

  TNotifyEvent OnStartup;
  TNotifyEvent OnShutdown;
  // Computes a custom function's value; without it every call gives NULL.
  TCustomFunctionEvent OnCustomFunction;
  void SetPasswordDialog(TPasswordDialog dialog) { passwordDialog_ = std::move(dialog); }
  const TPasswordDialog& PasswordDialog() const noexcept { return passwordDialog_; }

  // --- Sessions

  // The session of that name (any case); "" is the default session. An unknown name
  // raises "Session name '%s' is not valid".
  TKuraSession& FindSession(std::string_view name) const;
  // The session of that name other than `except`, or null.
  TKuraSession* SessionNamed(std::string_view name, const TKuraSession* except = nullptr) const;
  TKuraSession& DefaultSession() const { return *defaultSession_; }
  std::size_t SessionCount() const;

 private:
  friend class TKuraEngineRef;
  friend class TKuraSession;

  TKuraEngine();

  void RequireInactive() const;
  // A storage setting through its setter, the engine-active rule included.
  void SetExtension(void (TEngineServices::*setter)(std::string_view), std::string_view extension);

  // Registered by each session component while it lives.
  void RegisterSession(TKuraSession& session);
  void UnregisterSession(TKuraSession& session) noexcept;
  // The lowest free automatic session number, taken; released again.
  std::int32_t TakeAutoSessionNumber();
  void ReleaseAutoSessionNumber(std::int32_t number) noexcept;
  // A number that no other session component of the process uses for its engine session.
  std::uint64_t NextEngineSessionNumber() noexcept { return ++engineSessionNumbers_; }

  std::unique_ptr<TDataEngine> storage_;
  TKuraFunctions functions_{*storage_};
  TEngineType engineType_ = TEngineType::etClient;
  bool filterRecordCounts_ = true;
  TKuraServerSettings serverSettings_;
  TPasswordDialog passwordDialog_;

  // Guards the session list and the automatic numbers.
  mutable std::mutex sessionsLock_;
  std::vector<TKuraSession*> sessions_;
  std::vector<bool> autoSessionNumbers_;
  std::uint64_t engineSessionNumbers_ = 0;
  // Made with the engine, registered first.
  std::unique_ptr<TKuraSession> defaultSession_;
};

// One use of the process's engine component: the first creates it (with the default
// session), the last frees it (stopping it). The start-up reference and one more may be
// held; a third raises "An engine component already exists".
class TKuraEngineRef {
 public:
  TKuraEngineRef();
  ~TKuraEngineRef();
  TKuraEngineRef(const TKuraEngineRef&) = delete;
  TKuraEngineRef& operator=(const TKuraEngineRef&) = delete;

  TKuraEngine& operator*() const noexcept { return engine_; }
  TKuraEngine* operator->() const noexcept { return &engine_; }

 private:
  TKuraEngine& engine_;
};

}  // namespace kura
