#include <algorithm>
#include <array>

#include "tools/kura/command.h"
#include "tools/kura/help_command.h"
#include "tools/kura/info_command.h"

namespace kura::tool {
namespace {

constexpr std::array<const TCommand*, 2> kCommands = {&kInfoCommand, &kHelpCommand};

}  // namespace

std::span<const TCommand* const> Commands() { return kCommands; }

const TCommand* FindCommand(std::string_view name) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const TCommand* command) { return command->name == name; });
  return found == kCommands.end() ? nullptr : *found;
}

std::string UsageLine(const TCommand& command) { return "Usage: kura " + std::string(command.synopsis); }

}  // namespace kura::tool
