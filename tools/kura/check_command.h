#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura check [--password P] DIR/TABLE": every index tree and the free list checked.
extern const TCommand kCheckCommand;

}  // namespace kura::tool
