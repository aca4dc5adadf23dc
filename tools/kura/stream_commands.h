#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura save [--password P] [--restoring] DIR/TABLE FILE": writes a table stream.
extern const TCommand kSaveCommand;
// "kura restore [--password P] [--restoring] DIR/TABLE FILE": appends a table stream.
extern const TCommand kRestoreCommand;

}  // namespace kura::tool
