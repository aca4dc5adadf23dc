#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kura::tool {

// A command's arguments split into options with values ("--name VALUE" or
// "--name=VALUE") and positional arguments; "--" ends the options.
struct TParsedArguments {
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> positionals;
};

// Raises EUsageError for an option that is not in `valueOptions`, an option without its
// value, or an option given twice.
TParsedArguments ParseArguments(std::span<const std::string> arguments, std::span<const std::string_view> valueOptions);

}  // namespace kura::tool
