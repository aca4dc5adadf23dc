#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/common/engine_error_context.h"
#include "platform/dataset/database_error.h"

namespace kura {

// The one way engine failures reach applications: an engine code with the context of
// the failure. The message reads "Kura Engine Error # <code> <text of the code>".
// Copies share one immutable context, so copying never throws.
class EKuraEngineError : public platform::EDatabaseError {
 public:
  explicit EKuraEngineError(TEngineErrorDetails details);

  std::uint16_t EngineCode() const noexcept { return details_->engineCode; }
  std::int32_t OsFailureCode() const noexcept { return details_->osFailureCode; }
  std::int32_t SocketFailureCode() const noexcept { return details_->socketFailureCode; }
  const std::string& ContextServer() const noexcept { return details_->context.server; }
  const std::string& ContextUser() const noexcept { return details_->context.user; }
  const std::string& ContextDatabase() const noexcept { return details_->context.database; }
  const std::string& ContextTable() const noexcept { return details_->context.table; }
  const std::string& ContextField() const noexcept { return details_->context.field; }
  const std::string& ContextIndex() const noexcept { return details_->context.index; }
  const std::string& ContextMessage() const noexcept { return details_->context.message; }
  const std::string& ContextProcedure() const noexcept { return details_->context.procedure; }
  const std::string& ContextEvent() const noexcept { return details_->context.event; }
  std::int32_t ContextLine() const noexcept { return details_->context.line; }
  std::int32_t ContextColumn() const noexcept { return details_->context.column; }

  const TEngineErrorDetails& Details() const noexcept { return *details_; }

 private:
  std::shared_ptr<const TEngineErrorDetails> details_;
};

}  // namespace kura
