#pragma once

#include "tools/kura/command.h"

namespace kura::tool {

// "kura create DIR/TABLE --field NAME:TYPE[:SIZE[:SCALE]][:required] ... [OPTIONS]".
extern const TCommand kCreateCommand;

}  // namespace kura::tool
