/*
 * Pulls options out of an argument vector in place, before ParseArguments sees it. One function
 * collects every value of a repeatable option; the other detects a bare flag. Both scan only up to
 * the first "--", which stays in the vector, and erase whatever they take.
 */
#include "tools/kura/option_values.h"

#include <algorithm>

#include "tools/kura/command.h"

namespace kura::tool {
namespace {

constexpr std::string_view kEndOfOptions = "--";

// Arguments up to "--" are options or their values.
std::vector<std::string>::iterator OptionsEnd(std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), kEndOfOptions);
}

}  // namespace

std::vector<std::string> TakeOptionValues(std::vector<std::string>& arguments, std::string_view name) {
  std::vector<std::string> values;
  const std::string withValue = std::string(name) + "=";
  // The end is recomputed on each pass because erasing shifts the "--" and invalidates the old
  // iterator.
  for (auto argument = arguments.begin(); argument != OptionsEnd(arguments);) {
    if (argument->starts_with(withValue)) {
      values.push_back(argument->substr(withValue.size()));
      argument = arguments.erase(argument);
    } else if (*argument == name) {
      argument = arguments.erase(argument);
      // The next argument is taken as the value even if it looks like an option, so in "--x --y",
      // "--y" is the value. Only reaching "--" or the end is an error.
      if (argument == OptionsEnd(arguments)) throw EUsageError("option " + std::string(name) + " needs a value");
      values.push_back(std::move(*argument));
      argument = arguments.erase(argument);
    } else {
      ++argument;
    }
  }
  return values;
}

bool TakeFlag(std::vector<std::string>& arguments, std::string_view name) {
  const std::string withValue = std::string(name) + "=";
  bool given = false;
  for (auto argument = arguments.begin(); argument != OptionsEnd(arguments);) {
    // Any "--name=" form is refused, even after the bare flag has already been seen.
    if (argument->starts_with(withValue)) throw EUsageError("option " + std::string(name) + " takes no value");
    if (*argument != name) {
      ++argument;
      continue;
    }
    given = true;
    argument = arguments.erase(argument);
  }
  return given;
}

}  // namespace kura::tool
