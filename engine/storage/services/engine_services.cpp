/*
 * Holds the engine-wide configuration and the services that table operations share, and enforces
 * that configuration changes only while the engine is inactive. Every setter goes through
 * ChangeSetting or RequireInactive, and an equal value returns before the activity check, so
 * reapplying the current configuration to an active engine raises nothing. MarkActive turns the
 * large-file setting into the size limits and lock regions that operations read afterwards.
 * MarkInactive only clears the flag, so those limits stay as last fixed. Compression calls go
 * through the hooks, and any hook failure becomes an engine error.
 */
#include "engine/storage/services/engine_services.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "engine/common/component_error_texts.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/file_prologue.h"
#include "platform/dataset/database_error.h"

namespace kura {
namespace {

// The limits fixed at activation: the largest size of a table file and the most record slots of a
// table.
struct TSizeLimits {
  std::uint64_t maxTableDataSize;
  std::uint32_t maxRecordCount;
};

constexpr TSizeLimits kStandardLimits{4'000'000'000, 200'000'000};
// Chosen instead of kStandardLimits when large-file support is on at activation.
constexpr TSizeLimits kLargeFileLimits{128'000'000'000, 1'000'000'000};

// The directory read and write locks have no setting of their own.
constexpr TLockRetryRule kDirectoryLockRetry{.waitTime = 3, .retryCount = 32768};

}  // namespace

// Starts with the standard limits, so limits read before the first activation are those without
// large-file support. The signature goes through its setter so its digest is computed too; the
// engine is inactive here, so the check passes.
TEngineServices::TEngineServices()
    : maxTableDataSize_(kStandardLimits.maxTableDataSize), maxRecordCount_(kStandardLimits.maxRecordCount) {
  SetEngineSignature(kDefaultEngineSignature);
}

void TEngineServices::MarkActive() {
  // A repeated activation keeps the limits already fixed; large-file support can change only while
  // inactive, so a new value takes effect at the next activation after MarkInactive.
  if (active_) return;
  const TSizeLimits& limits = largeFileSupport_ ? kLargeFileLimits : kStandardLimits;
  maxTableDataSize_ = limits.maxTableDataSize;
  maxRecordCount_ = limits.maxRecordCount;
  // Rebuilt from the same flag as the limits, so lock offsets and size limits always agree.
  lockRegions_ = TLockRegions(largeFileSupport_);
  // Stored last, so a reader that sees the engine active finds the limits and lock regions already
  // in place.
  active_ = true;
}

void TEngineServices::DeleteMemoryFiles() {
  // A file still open somewhere in the process refuses (11013) and stays.
  for (const std::string& name : fileRegistry_.MemoryFileNames()) fileRegistry_.DeleteFile(name, true);
}

void TEngineServices::RequireInactive() const {
  if (active_) throw platform::EDatabaseError(std::string(kMsgEngineActive));
}

void TEngineServices::SetEngineSignature(std::string_view signature) {
  // An unchanged signature returns before the activity check, as ChangeSetting does, and the
  // digest is not recomputed.
  if (signature == engineSignature_) return;
  RequireInactive();
  engineSignature_ = signature;
  engineSignatureDigest_ = Md5(engineSignature_);
}

void TEngineServices::SetTableFilterIndexThreshhold(std::uint8_t percent) {
  // Out-of-range values are dropped before the activity check, so 101 on an active engine neither
  // changes anything nor raises.
  if (percent > kMaxTableFilterIndexThreshhold) return;
  ChangeSetting(tableFilterIndexThreshhold_, percent);
}

void TEngineServices::SetTableMaxReadLockCount(std::uint16_t count) {
  // Filter scans divide by it.
  if (count == 0) return;
  ChangeSetting(tableMaxReadLockCount_, count);
}

TEngineLockSettings TEngineServices::TableLockSettings() const noexcept {
  // Only the table timings are settings; the directory entry is always the fixed rule defined in
  // this file.
  return TEngineLockSettings{
      .tableRead = {.waitTime = tableReadLockWaitTime_, .retryCount = tableReadLockRetryCount_},
      .tableWrite = {.waitTime = tableWriteLockWaitTime_, .retryCount = tableWriteLockRetryCount_},
      .tableTrans = {.waitTime = tableTransLockWaitTime_, .retryCount = tableTransLockRetryCount_},
      .directory = kDirectoryLockRetry,
  };
}

const platform::TFormatSettings& TEngineServices::FormatSettings(std::uint32_t localeId) {
  // Raises before the platform lookup, so an uninstalled locale never reaches
  // LocaleFormatSettings.
  if (!LocaleInstalled(localeId)) RaiseEngineError(kErrLocaleNotInstalled);
  return platform::LocaleFormatSettings(localeId);
}

void TEngineServices::SetCryptoInitHook(TCryptoInitHook hook) {
  // The check comes first in each hook setter, so a hook is never stored while the engine is
  // active.
  RequireInactive();
  cryptoHooks_.SetCryptoInitHook(std::move(hook));
}

void TEngineServices::SetEncipherBlockHook(TCipherBlockHook hook) {
  RequireInactive();
  cryptoHooks_.SetEncipherBlockHook(std::move(hook));
}

void TEngineServices::SetDecipherBlockHook(TCipherBlockHook hook) {
  RequireInactive();
  cryptoHooks_.SetDecipherBlockHook(std::move(hook));
}

void TEngineServices::SetCryptoResetHook(TCryptoResetHook hook) {
  RequireInactive();
  cryptoHooks_.SetCryptoResetHook(std::move(hook));
}

void TEngineServices::SetCompressHook(TCompressHook hook) {
  RequireInactive();
  compressionHooks_.SetCompressHook(std::move(hook));
}

void TEngineServices::SetDecompressHook(TDecompressHook hook) {
  RequireInactive();
  compressionHooks_.SetDecompressHook(std::move(hook));
}

// A hook that throws has failed like one that answers false.
std::vector<std::uint8_t> TEngineServices::CompressBuffer(std::span<const std::uint8_t> source, int level) {
  // Stays empty both when the hook answers with no value and when it throws a std::exception.
  std::optional<std::vector<std::uint8_t>> compressed;
  try {
    compressed = compressionHooks_.Compress(source, level);
  } catch (const std::exception&) {
  }
  // Both kinds of failure raise the same engine error, and the hook's own exception is not passed
  // on.
  if (!compressed) RaiseEngineError(kErrCompress);
  return std::move(*compressed);
}

std::vector<std::uint8_t> TEngineServices::DecompressBuffer(std::span<const std::uint8_t> source, std::size_t maxSize) {
  std::optional<std::vector<std::uint8_t>> original;
  try {
    original = compressionHooks_.Decompress(source, maxSize);
  } catch (const std::exception&) {
  }
  if (!original) RaiseEngineError(kErrUncompress);
  return std::move(*original);
}

// Forwards to the shared error object that the file registry was also built with, so both report
// through the same state.
void TEngineServices::RaiseEngineError(std::uint16_t code, TErrorContext context) {
  errors_.RaiseEngineError(code, std::move(context));
}

std::uint16_t TEngineServices::RecordOsFailure() { return errors_.RecordOsFailure(); }

}  // namespace kura
