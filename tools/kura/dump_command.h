#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura dump [--password P] [--index NAME | --natural] DIR/TABLE": writes the records as
// tab-separated text.
extern const TCommand kDumpCommand;

}  // namespace kura::tool
