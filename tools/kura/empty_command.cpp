/*
 * Implements `kura empty`: it parses one DIR/TABLE argument and an optional password, opens the
 * table, has it delete every record, and closes it again through the directory.
 */
#include "tools/kura/empty_command.h"

#include <array>

#include "tools/kura/command_arguments.h"
#include "tools/kura/password_option.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kPasswordOption = "--password";
constexpr std::array<std::string_view, 1> kValueOptions = {kPasswordOption};

constexpr std::string_view kEmptyHelp =
    "Deletes every record of the table TABLE of the database directory DIR: the table is\n"
    "opened exclusively, its files are cut back to their headers, and its record count,\n"
    "RecordIDs and AutoInc values start again at the beginning (the last BLOB identifier\n"
    "is kept, so BLOB identifiers are never reused).\n"
    "\n"
    "Options:\n"
    "  --password P   The password of an encrypted table; without it, the password in\n"
    "                 KURA_PASSWORD is used.\n"
    "\n"
    "A table another user has open cannot be emptied (engine error 11013); an encrypted\n"
    "table without its password gives 10498.\n";

int RunEmpty(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, kValueOptions);
  if (arguments.positionals.size() != 1) throw EUsageError("empty takes one table name");
  // The password comes from --password, or otherwise from the KURA_PASSWORD environment variable
  // as the help text says.
  TToolDatabase tool(arguments.positionals.front(), PasswordFrom(arguments, kPasswordOption));
  TDataDirectory& database = tool.Database();
  // The true argument is the exclusive open the help text describes; a table that another user has
  // open fails here with an engine error, before anything is deleted.
  TDataTable& table = database.OpenTable(tool.TableName(), true);
  table.Empty();
  // The table is closed through the same directory that opened it, once Empty has returned.
  database.CloseTable(table);
  return kExitSuccess;
}

}  // namespace

const TCommand kEmptyCommand{
    .name = "empty",
    .synopsis = "empty [--password P] DIR/TABLE",
    .summary = "Delete every record of a table",
    .help = kEmptyHelp,
    .run = RunEmpty,
};

}  // namespace kura::tool
