#include "platform/dataset/database_error.h"

namespace kura::platform {

// Out of line so that the class's vtable and type information live in one object file.
EDatabaseError::~EDatabaseError() = default;

}  // namespace kura::platform
