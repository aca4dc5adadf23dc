#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura load [--password P] DIR/TABLE FILE": appends the records of a tab-separated file.
extern const TCommand kLoadCommand;

}  // namespace kura::tool
