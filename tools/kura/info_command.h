#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura info [--password P] DIR/TABLE": the table's header and fields as JSON.
extern const TCommand kInfoCommand;

}  // namespace kura::tool
