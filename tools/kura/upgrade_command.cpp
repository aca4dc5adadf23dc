/*
 * Defines the upgrade command. It takes exactly one table argument and opens that table's
 * directory with no password. It then calls UpgradeTable and writes each cp932 log line to the
 * command's output as a UTF-8 line. The exit status depends only on UpgradeTable's boolean result.
 */
#include "tools/kura/upgrade_command.h"

#include "engine/cursor/table_upgrade.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kUpgradeHelp =
    "Upgrades the table TABLE of the database directory DIR to the current format\n"
    "version (6, labelled \"4.00\"), printing the engine's log (UTF-8). A table already at\n"
    "that version, or at a later one, is left alone. The layouts of the older versions\n"
    "(0 to 5) are not known to this engine, so such a table is left alone too and the log\n"
    "names its version. Exits with status 1 when the table was not upgraded.\n";

int RunUpgrade(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, {});
  // Zero or more than one positional argument is a usage error, thrown before anything is opened.
  if (arguments.positionals.size() != 1) throw EUsageError("upgrade takes one table name");
  // No password is passed here, unlike verify and repair.
  TToolDatabase tool(arguments.positionals.front());
  const bool upgraded = UpgradeTable(
      tool.Database(), tool.TableName(),
      {.progress = {}, .log = [&context](std::string_view line) { context.out << platform::Cp932ToUtf8(line) << '\n'; }});
  // Status is 1 whenever UpgradeTable reports that no upgrade took place, whatever the reason.
  return upgraded ? kExitSuccess : kExitFailure;
}

}  // namespace

const TCommand kUpgradeCommand{
    .name = "upgrade",
    .synopsis = "upgrade DIR/TABLE",
    .summary = "Upgrade a table to the current format version",
    .help = kUpgradeHelp,
    .run = RunUpgrade,
};

}  // namespace kura::tool
