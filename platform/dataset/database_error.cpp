#include "platform/dataset/database_error.h"

namespace kura::platform {

// Out of line so that the class's vtable and type information live in one object file.
EDatabaseError::~EDatabaseError() = default;

std::string DatabaseErrorText(std::string_view format, std::string_view name) {
  std::string text(format);
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  return text;
}

void RaiseDatabaseError(std::string_view format, std::string_view name) {
  throw EDatabaseError(DatabaseErrorText(format, name));
}

}  // namespace kura::platform
