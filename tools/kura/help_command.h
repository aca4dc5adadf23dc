#pragma once

#include <ostream>

#include "tools/kura/command.h"

namespace kura::tool {

// "kura help [COMMAND]": the tool's overview, or one command's help.
extern const TCommand kHelpCommand;

void PrintOverview(std::ostream& out);
void PrintCommandHelp(const TCommand& command, std::ostream& out);

}  // namespace kura::tool
