/*
 * Splits a command's arguments into named options with values and positional arguments, in one
 * pass from left to right.
 */
#include "tools/kura/command_arguments.h"

#include <algorithm>

#include "tools/kura/command.h"

namespace kura::tool {
namespace {

constexpr std::string_view kOptionPrefix = "--";

}  // namespace

TParsedArguments ParseArguments(std::span<const std::string> arguments,
                                std::span<const std::string_view> valueOptions) {
  TParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // After "--", and for any argument not starting with "--", the argument is positional, so
    // "--x" after "--" is kept as a name.
    if (optionsEnded || !argument.starts_with(kOptionPrefix)) {
      parsed.positionals.push_back(argument);
      continue;
    }
    if (argument == kOptionPrefix) {
      optionsEnded = true;
      continue;
    }
    // The split is at the first '=', so "--password=a=b" gives the value "a=b".
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (std::find(valueOptions.begin(), valueOptions.end(), name) == valueOptions.end()) {
      throw EUsageError("unknown option " + name);
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as the value even when it starts with "--".
      value = arguments[++i];
    } else {
      throw EUsageError("option " + name + " needs a value");
    }
    // A repeated option is refused even when the value is the same, so repeatable options must be
    // removed before this call.
    if (!parsed.options.emplace(name, std::move(value)).second) throw EUsageError("option " + name + " given twice");
  }
  return parsed;
}

}  // namespace kura::tool
