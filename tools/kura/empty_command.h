#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura empty [--password P] DIR/TABLE": deletes every record of a table.
extern const TCommand kEmptyCommand;

}  // namespace kura::tool
