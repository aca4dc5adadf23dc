/*
 * Implements `kura drop`: it takes exactly one DIR/TABLE argument, opens its directory through
 * TToolDatabase and asks the database to delete the named table.
 */
#include "tools/kura/drop_command.h"

#include "tools/kura/command_arguments.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kDropHelp =
    "Deletes the table TABLE of the database directory DIR: its data file, index file\n"
    "and BLOB file. A table that another user has open is refused (engine error 11013),\n"
    "a table that does not exist gives 11010.\n";

int RunDrop(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, {});
  if (arguments.positionals.size() != 1) throw EUsageError("drop takes one table name");
  TToolDatabase tool(arguments.positionals.front());
  // Refusals, such as a table open elsewhere, surface as engine errors thrown from DeleteTable;
  // success is returned only when it returns.
  tool.Database().DeleteTable(tool.TableName());
  return kExitSuccess;
}

}  // namespace

const TCommand kDropCommand{
    .name = "drop",
    .synopsis = "drop DIR/TABLE",
    .summary = "Delete a table",
    .help = kDropHelp,
    .run = RunDrop,
};

}  // namespace kura::tool
