#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura locales": the locales a table can be created with.
extern const TCommand kLocalesCommand;

}  // namespace kura::tool
