#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura rename DIR/TABLE NEWNAME": renames a table's files within its directory.
extern const TCommand kRenameCommand;

}  // namespace kura::tool
