#pragma once

#include <ostream>
#include <span>
#include <string>

namespace kura::tool {

// Runs the tool on its command-line arguments (without the program name) and returns the
// exit status.
int RunKura(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace kura::tool
