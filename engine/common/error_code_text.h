#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/common/engine_error_context.h"

namespace kura {

inline constexpr std::size_t kMaxErrorCodeTextLength = 254;
inline constexpr std::string_view kUnknownErrorText = "An unknown error occurred";

// The text of `details.engineCode` with its placeholders filled in order from the
// details ("%s" with a text, "%u" with an unsigned number), cut to at most 254 bytes
// on a character boundary. A code without a text gives kUnknownErrorText.
std::string ErrorCodeText(const TEngineErrorDetails& details);

}  // namespace kura
