/*
 * Manages the engine object's lifecycle, its list of sessions, the guards on its configuration,
 * hook installation and buffer compression. Activate, or the first CreateSession, copies the size
 * limits chosen by large-file support and builds the lock regions, all under the session lock.
 * Deactivate frees every session and the in-memory files before it clears the active flag. The
 * signature and hook setters pass through RequireInactive, so these values cannot change while
 * sessions run. The engine owns each session as a unique pointer and destroys it outside the lock.
 */
#include "engine/storage/data_engine.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "engine/common/component_error_texts.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/data_session.h"
#include "engine/storage/file_prologue.h"
#include "platform/dataset/database_error.h"

namespace kura {
namespace {

// The pair of limits applied by one activation; large-file support picks which set applies.
struct TSizeLimits {
  std::uint64_t maxTableDataSize;
  std::uint32_t maxRecordCount;
};

// Without large-file support the limits are 4 000 000 000 bytes per table file and 200 000 000
// record slots. The constructor starts with these values, so the getters answer before the first
// activation.
constexpr TSizeLimits kStandardLimits{4'000'000'000, 200'000'000};
constexpr TSizeLimits kLargeFileLimits{128'000'000'000, 1'000'000'000};

// The directory read and write locks have no setting of their own.
constexpr TLockRetryRule kDirectoryLockRetry{.waitTime = 3, .retryCount = 32768};

}  // namespace

// Goes through SetEngineSignature so that the digest is derived from the default signature as
// well; a new engine is inactive, so the guard there passes.
TDataEngine::TDataEngine()
    : maxTableDataSize_(kStandardLimits.maxTableDataSize), maxRecordCount_(kStandardLimits.maxRecordCount) {
  SetEngineSignature(kDefaultEngineSignature);
}

// Sessions are built with a reference to this engine, so they are destroyed here, last created
// first, while the members they were given still exist.
TDataEngine::~TDataEngine() { FreeAllSessions(); }

// Takes the session lock so that activation cannot interleave with CreateSession, which activates
// under the same lock.
void TDataEngine::Activate() {
  const std::lock_guard lock(sessionsLock_);
  ActivateLocked();
}

// The caller holds sessionsLock_. A second call does nothing, so the limits picked at the first
// activation stay until Deactivate even if large-file support changes in between. Example: with
// large-file support on, the limits become 128 000 000 000 bytes and 1 000 000 000 records.
void TDataEngine::ActivateLocked() {
  if (active_) return;
  const TSizeLimits& limits = largeFileSupport_ ? kLargeFileLimits : kStandardLimits;
  maxTableDataSize_ = limits.maxTableDataSize;
  maxRecordCount_ = limits.maxRecordCount;
  lockRegions_ = TLockRegions(largeFileSupport_);
  active_ = true;
}

void TDataEngine::Deactivate() {
  // The configuration stays frozen until the sessions have closed their files.
  FreeAllSessions();
  // Runs after the sessions are freed, so the memory files they had open can be deleted.
  DeleteMemoryFiles();
  const std::lock_guard lock(sessionsLock_);
  active_ = false;
}

void TDataEngine::DeleteMemoryFiles() {
  // A file still open somewhere in the process refuses (11013) and stays.
  for (const std::string& name : fileRegistry_.MemoryFileNames()) fileRegistry_.DeleteFile(name, true);
}

// Throws a database error with the engine-active text; it guards settings that must stay fixed
// while the engine is active.
void TDataEngine::RequireInactive() const {
  if (active_) throw platform::EDatabaseError(std::string(kMsgEngineActive));
}

// Setting the same text again returns before the guard, so it succeeds even while active; any
// other change throws while active. The digest is recomputed together with the text.
void TDataEngine::SetEngineSignature(std::string_view signature) {
  if (signature == engineSignature_) return;
  RequireInactive();
  engineSignature_ = signature;
  engineSignatureDigest_ = Md5(engineSignature_);
}

// A value above kMaxTableFilterIndexThreshhold is dropped without an error, and the previous
// setting stays.
void TDataEngine::SetTableFilterIndexThreshhold(std::uint8_t percent) {
  if (percent > kMaxTableFilterIndexThreshhold) return;
  ChangeSetting(tableFilterIndexThreshhold_, percent);
}

void TDataEngine::SetTableMaxReadLockCount(std::uint16_t count) {
  // Filter scans divide by it.
  if (count == 0) return;
  ChangeSetting(tableMaxReadLockCount_, count);
}

// Builds the three table retry rules from their fields; the directory rule is always the fixed
// kDirectoryLockRetry.
TEngineLockSettings TDataEngine::TableLockSettings() const noexcept {
  return TEngineLockSettings{
      .tableRead = {.waitTime = tableReadLockWaitTime_, .retryCount = tableReadLockRetryCount_},
      .tableWrite = {.waitTime = tableWriteLockWaitTime_, .retryCount = tableWriteLockRetryCount_},
      .tableTrans = {.waitTime = tableTransLockWaitTime_, .retryCount = tableTransLockRetryCount_},
      .directory = kDirectoryLockRetry,
  };
}

// The session is constructed before the lock is taken, so building it does not hold other threads
// out. The engine keeps ownership; the returned pointer stays valid until FreeSession or
// FreeAllSessions.
TDataSession* TDataEngine::CreateSession(std::string_view sessionName) {
  auto session = std::make_unique<TDataSession>(*this, sessionName);
  const std::lock_guard lock(sessionsLock_);
  ActivateLocked();
  return sessions_.emplace_back(std::move(session)).get();
}

// Returns false for a pointer that is not in the list, such as a null pointer or one already
// freed. Otherwise ownership moves to the local freed.
bool TDataEngine::FreeSession(TDataSession* session) {
  std::unique_ptr<TDataSession> freed;
  {
    const std::lock_guard lock(sessionsLock_);
    const auto found = std::ranges::find(sessions_, session, &std::unique_ptr<TDataSession>::get);
    if (found == sessions_.end()) return false;
    freed = std::move(*found);
    sessions_.erase(found);
  }
  // Destroyed outside the lock, on leaving: closing its databases may take a while.
  return true;
}

// The swap empties sessions_ in one step under the lock; sessions created after it land in the
// now-empty list and are not freed by this call.
void TDataEngine::FreeAllSessions() {
  std::vector<std::unique_ptr<TDataSession>> freed;
  {
    const std::lock_guard lock(sessionsLock_);
    freed.swap(sessions_);
  }
  // Destroyed outside the lock, the last created first.
  while (!freed.empty()) freed.pop_back();
}

// Membership is checked first, so TSafeObject::IsValid is only asked about a pointer the engine
// still owns.
bool TDataEngine::SessionValid(const TDataSession* session) const {
  const std::lock_guard lock(sessionsLock_);
  return std::ranges::find(sessions_, session, &std::unique_ptr<TDataSession>::get) != sessions_.end() &&
         TSafeObject::IsValid(session);
}

std::size_t TDataEngine::SessionCount() const {
  const std::lock_guard lock(sessionsLock_);
  return sessions_.size();
}

// RaiseEngineError does not return, so an uninstalled locale never reaches the lookup.
const platform::TFormatSettings& TDataEngine::FormatSettings(std::uint32_t localeId) {
  if (!LocaleInstalled(localeId)) RaiseEngineError(kErrLocaleNotInstalled);
  return platform::LocaleFormatSettings(localeId);
}

// Like the other hook setters, this throws while the engine is active, so the hooks stay fixed for
// running sessions.
void TDataEngine::SetCryptoInitHook(TCryptoInitHook hook) {
  RequireInactive();
  cryptoHooks_.SetCryptoInitHook(std::move(hook));
}

void TDataEngine::SetEncipherBlockHook(TCipherBlockHook hook) {
  RequireInactive();
  cryptoHooks_.SetEncipherBlockHook(std::move(hook));
}

void TDataEngine::SetDecipherBlockHook(TCipherBlockHook hook) {
  RequireInactive();
  cryptoHooks_.SetDecipherBlockHook(std::move(hook));
}

void TDataEngine::SetCryptoResetHook(TCryptoResetHook hook) {
  RequireInactive();
  cryptoHooks_.SetCryptoResetHook(std::move(hook));
}

void TDataEngine::SetCompressHook(TCompressHook hook) {
  RequireInactive();
  compressionHooks_.SetCompressHook(std::move(hook));
}

void TDataEngine::SetDecompressHook(TDecompressHook hook) {
  RequireInactive();
  compressionHooks_.SetDecompressHook(std::move(hook));
}

// A hook that throws has failed like one that answers false.
std::vector<std::uint8_t> TDataEngine::CompressBuffer(std::span<const std::uint8_t> source, int level) {
  std::optional<std::vector<std::uint8_t>> compressed;
  try {
    compressed = compressionHooks_.Compress(source, level);
  } catch (const std::exception&) {
  }
  // A hook with no result and a hook that threw a std::exception both end as kErrCompress; other
  // exception types pass through.
  if (!compressed) RaiseEngineError(kErrCompress);
  return std::move(*compressed);
}

// Works like CompressBuffer but raises kErrUncompress; maxSize is handed to the hook.
std::vector<std::uint8_t> TDataEngine::DecompressBuffer(std::span<const std::uint8_t> source, std::size_t maxSize) {
  std::optional<std::vector<std::uint8_t>> original;
  try {
    original = compressionHooks_.Decompress(source, maxSize);
  } catch (const std::exception&) {
  }
  if (!original) RaiseEngineError(kErrUncompress);
  return std::move(*original);
}

// Delegates to the errors object, which also holds the failure kept by RecordOsFailure; the test
// shows that code attached to the next raise.
void TDataEngine::RaiseEngineError(std::uint16_t code, TErrorContext context) {
  errors_.RaiseEngineError(code, std::move(context));
}

std::uint16_t TDataEngine::RecordOsFailure() { return errors_.RecordOsFailure(); }

}  // namespace kura
