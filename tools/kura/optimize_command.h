#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura optimize [--password P] [--index NAME] [--backup] DIR/TABLE": rebuilds a table.
extern const TCommand kOptimizeCommand;

}  // namespace kura::tool
