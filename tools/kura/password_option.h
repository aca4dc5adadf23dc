#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/kura/command_arguments.h"

namespace kura::tool {

// Scripts hand a table password over in this environment variable instead of the command
// line, where other users of the machine could read it.
inline constexpr std::string_view kPasswordVariable = "KURA_PASSWORD";

// The password of option `option` when given, else that of KURA_PASSWORD when set and not
// empty; in the engine's cp932. Passwords are never printed.
std::optional<std::string> PasswordFrom(const TParsedArguments& arguments, std::string_view option);

// KURA_PASSWORD alone; EUsageError naming `purpose` when it is unset or empty.
std::string PasswordFromEnvironment(std::string_view purpose);

}  // namespace kura::tool
