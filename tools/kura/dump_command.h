#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura dump [--password P] [--index NAME | --natural] [--start VALUE]... [--end VALUE]...
// [--filter EXPR]... [--count] [--explain] DIR/TABLE": writes the records of a key range
// that pass the filters as tab-separated text, or their number.
extern const TCommand kDumpCommand;

}  // namespace kura::tool
