#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura upgrade DIR/TABLE": upgrades a table to the current format version.
extern const TCommand kUpgradeCommand;

}  // namespace kura::tool
