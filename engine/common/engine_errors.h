#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "engine/common/engine_error_context.h"
#include "engine/common/kura_engine_error.h"

namespace kura {

// The engine's error reporting: the pending error context and the pending failure codes
// of operating-system and socket calls, guarded by the error lock. The storage engine
// object owns one; every part of the engine raises its errors through it.
class TEngineErrors {
 public:
  // Texts are cut to 255 bytes. The pending OS and socket failure codes, recorded by any
  // thread, go into this error and are cleared. The context is stored and copied into
  // the exception under the error lock, so each raise carries its own context.
  [[noreturn]] void RaiseEngineError(std::uint16_t code, TErrorContext context = {});

  // The text of `code` with its placeholders filled from the pending context.
  std::string ErrorCodeText(std::uint16_t code) const;

  // Translates the calling thread's errno (or a saved errno value) to an engine code,
  // stores it as the pending OS failure code and returns it. File operations return the
  // negated code; the caller raises the error later.
  std::uint16_t RecordOsFailure();
  std::uint16_t RecordOsFailure(int errorNumber);

  // Stores the last socket error of a remote session for the next raise.
  void RecordSocketFailure(std::int32_t socketErrorCode);

  // The engine code of an engine error; kErrUnknownOsError for any other exception.
  static std::uint16_t CodeOfException(const std::exception& error) noexcept;

 private:
  EKuraEngineError TakePendingError(std::uint16_t code, TErrorContext context);

  mutable std::mutex errorLock_;
  TEngineErrorDetails pending_;
  std::int32_t pendingOsFailureCode_ = 0;
  std::int32_t pendingSocketFailureCode_ = 0;
};

// The engine code for an errno value of a failed file call.
std::uint16_t EngineCodeOfErrno(int errorNumber) noexcept;

}  // namespace kura
