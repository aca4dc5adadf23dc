/*
 * Builds the engine exception from its error details.
 */
#include "engine/common/kura_engine_error.h"

#include <utility>

#include "engine/common/error_code_text.h"

namespace kura {
namespace {

std::string EngineErrorMessage(const TEngineErrorDetails& details) {
  return "Kura Engine Error # " + std::to_string(details.engineCode) + " " + ErrorCodeText(details);
}

}  // namespace

// Base classes are initialized before members, so EngineErrorMessage reads details before the
// member initializer moves from them.
EKuraEngineError::EKuraEngineError(TEngineErrorDetails details)
    : EDatabaseError(EngineErrorMessage(details)),
      details_(std::make_shared<const TEngineErrorDetails>(std::move(details))) {}

}  // namespace kura
