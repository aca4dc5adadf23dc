#pragma once

#include <ostream>

#include "tools/kura/sql_runner.h"

namespace kura::tool {

// The interactive shell of `kura sql` on a terminal: reads lines with editing and history
// (kept in ~/.kura_history), runs each statement once its ";" is typed, prints an error
// and goes on, and ends at end of input (Ctrl-D).
void RunSqlShell(TSqlRunner& runner, std::ostream& out, std::ostream& err);

}  // namespace kura::tool
