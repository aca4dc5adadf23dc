#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura drop DIR/TABLE": deletes a table's files.
extern const TCommand kDropCommand;

}  // namespace kura::tool
