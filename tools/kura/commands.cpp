/*
 * Holds the table of all the tool's commands and looks them up by name; each command is declared
 * in its own header.
 */
#include <algorithm>
#include <array>

#include "tools/kura/check_command.h"
#include "tools/kura/command.h"
#include "tools/kura/create_command.h"
#include "tools/kura/drop_command.h"
#include "tools/kura/dump_command.h"
#include "tools/kura/empty_command.h"
#include "tools/kura/help_command.h"
#include "tools/kura/info_command.h"
#include "tools/kura/load_command.h"
#include "tools/kura/locales_command.h"
#include "tools/kura/optimize_command.h"
#include "tools/kura/rename_command.h"
#include "tools/kura/sql_command.h"
#include "tools/kura/stream_commands.h"
#include "tools/kura/upgrade_command.h"
#include "tools/kura/verify_commands.h"

namespace kura::tool {
namespace {

// The array size is the number of commands, and lookups scan the commands in this order.
constexpr std::array<const TCommand*, 17> kCommands = {
    &kInfoCommand,    &kCheckCommand,    &kVerifyCommand,  &kRepairCommand, &kCreateCommand, &kLoadCommand,
    &kDumpCommand,    &kSqlCommand,      &kSaveCommand,    &kRestoreCommand, &kOptimizeCommand, &kUpgradeCommand,
    &kEmptyCommand,   &kDropCommand,     &kRenameCommand,  &kLocalesCommand, &kHelpCommand};

}  // namespace

std::span<const TCommand* const> Commands() { return kCommands; }

const TCommand* FindCommand(std::string_view name) {
  // An exact, case-sensitive match; an unknown name gives null.
  const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const TCommand* command) { return command->name == name; });
  return found == kCommands.end() ? nullptr : *found;
}

// For example, "Usage: kura check [--password P] DIR/TABLE".
std::string UsageLine(const TCommand& command) { return "Usage: kura " + std::string(command.synopsis); }

}  // namespace kura::tool
