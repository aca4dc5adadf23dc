/*
 * Finds a table password, preferring the command-line option over the KURA_PASSWORD variable, and
 * converts it from UTF-8 to cp932 for the engine.
 */
#include "tools/kura/password_option.h"

#include <cstdlib>

#include "platform/text/charset.h"
#include "tools/kura/command.h"

namespace kura::tool {
namespace {

std::optional<std::string> EnvironmentPassword() {
  const char* value = std::getenv(std::string(kPasswordVariable).c_str());
  // An empty variable counts as unset, so it yields no password at all.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return platform::Utf8ToCp932(value);
}

}  // namespace

std::optional<std::string> PasswordFrom(const TParsedArguments& arguments, std::string_view option) {
  if (const auto given = arguments.options.find(option); given != arguments.options.end()) {
    // An option given on the command line wins even when the variable is also set.
    return platform::Utf8ToCp932(given->second);
  }
  return EnvironmentPassword();
}

std::string PasswordFromEnvironment(std::string_view purpose) {
  std::optional<std::string> password = EnvironmentPassword();
  if (!password) throw EUsageError(std::string(purpose) + " needs the password in " + std::string(kPasswordVariable));
  return *std::move(password);
}

}  // namespace kura::tool
