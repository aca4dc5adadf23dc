#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura sql DIR [--plan] [--live] [--max-rows N] [STATEMENT]": runs SQL statements against
// the database directory DIR, from the command line, a script on standard input or an
// interactive shell on a terminal, and writes their results as tab-separated text.
extern const TCommand kSqlCommand;

}  // namespace kura::tool
