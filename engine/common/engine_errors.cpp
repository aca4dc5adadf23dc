/*
 * Turns failures into engine exceptions. RecordOsFailure and RecordSocketFailure store codes under
 * the error lock. RaiseEngineError cuts the context texts, then under the lock takes and clears
 * both codes, keeps the result as the pending error and throws an exception built from it.
 * ErrorCodeText formats any code against a copy of that pending error, and EngineCodeOfErrno maps
 * errno values onto the operating-system codes.
 */
#include "engine/common/engine_errors.h"

#include <cerrno>
#include <cstddef>
#include <utility>

#include "engine/common/cp932_cut.h"
#include "engine/common/engine_error_codes.h"
#include "engine/common/error_code_text.h"

namespace kura {
namespace {

// Context texts are short strings.
constexpr std::size_t kMaxContextTextLength = 255;

void CutContextTexts(TErrorContext& context) {
  for (std::string* text : {&context.server, &context.user, &context.database, &context.table, &context.field,
                            &context.index, &context.message, &context.procedure, &context.event}) {
    // CutCp932 returns a prefix, so resizing to its length keeps a double-byte character whole:
    // 254 single bytes followed by a two-byte character would reach 256 bytes, so the cut keeps
    // 254.
    text->resize(CutCp932(*text, kMaxContextTextLength).size());
  }
}

}  // namespace

std::uint16_t EngineCodeOfErrno(int errorNumber) noexcept {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return kErrTableNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EBUSY:
    case ETXTBSY:
    case EROFS:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidFileHandle;
    case ENOMEM:
      return kErrOutOfMemory;
    case ENODEV:
    case ENXIO:
      return kErrDeviceAccessDenied;
    case EXDEV:
      return kErrTableMoved;
    default:
      return kErrUnknownOsError;
  }
}

void TEngineErrors::RaiseEngineError(std::uint16_t code, TErrorContext context) {
  throw TakePendingError(code, std::move(context));
}

EKuraEngineError TEngineErrors::TakePendingError(std::uint16_t code, TErrorContext context) {
  CutContextTexts(context);
  const std::lock_guard lock(errorLock_);
  // std::exchange hands each pending failure code to this error and resets it to 0, so a later
  // raise does not repeat it.
  pending_ = TEngineErrorDetails{
      .engineCode = code,
      .osFailureCode = std::exchange(pendingOsFailureCode_, 0),
      .socketFailureCode = std::exchange(pendingSocketFailureCode_, 0),
      .context = std::move(context),
  };
  // The exception is built from pending_ while the lock is still held, so another thread's raise
  // cannot replace the context first.
  return EKuraEngineError(pending_);
}

std::string TEngineErrors::ErrorCodeText(std::uint16_t code) const {
  TEngineErrorDetails details;
  {
    const std::lock_guard lock(errorLock_);
    // Formatting then runs on this copy outside the lock.
    details = pending_;
  }
  details.engineCode = code;
  return kura::ErrorCodeText(details);
}

std::uint16_t TEngineErrors::RecordOsFailure() { return RecordOsFailure(errno); }

std::uint16_t TEngineErrors::RecordOsFailure(int errorNumber) {
  const std::uint16_t code = EngineCodeOfErrno(errorNumber);
  const std::lock_guard lock(errorLock_);
  pendingOsFailureCode_ = code;
  return code;
}

void TEngineErrors::RecordSocketFailure(std::int32_t socketErrorCode) {
  const std::lock_guard lock(errorLock_);
  pendingSocketFailureCode_ = socketErrorCode;
}

std::uint16_t TEngineErrors::CodeOfException(const std::exception& error) noexcept {
  const auto* engineError = dynamic_cast<const EKuraEngineError*>(&error);
  return engineError != nullptr ? engineError->EngineCode() : kErrUnknownOsError;
}

}  // namespace kura
