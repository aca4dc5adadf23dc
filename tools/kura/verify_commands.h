#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura verify [--password P] DIR/TABLE": checks a table, printing the engine's log.
extern const TCommand kVerifyCommand;
// "kura repair [--password P] [--force-index-rebuild] DIR/TABLE": mends a table, printing
// the engine's log.
extern const TCommand kRepairCommand;

}  // namespace kura::tool
