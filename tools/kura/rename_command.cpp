/*
 * Implements the "rename" command. It checks that it has a table and a bare new name, opens the
 * table's database through TToolDatabase without a password, and has the database rename the table
 * to the new name converted to cp932.
 */
#include "tools/kura/rename_command.h"

#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kRenameHelp =
    "Renames the table TABLE of the database directory DIR to NEWNAME, a table name in\n"
    "the same directory: its data file, index file and BLOB file. A table that another\n"
    "user has open is refused (engine error 11013); a table that does not exist gives\n"
    "11010, an existing table named NEWNAME (in any letter case) 13060.\n";

int RunRename(TCommandContext& context) {
  const TParsedArguments arguments = ParseArguments(context.arguments, {});
  if (arguments.positionals.size() != 2) throw EUsageError("rename takes a table name and its new name");
  const std::string& newName = arguments.positionals[1];
  // The new name must be non-empty and hold no "/", because it names a table in the same
  // directory.
  if (newName.empty() || newName.find('/') != std::string::npos) {
    throw EUsageError("the new name is a table name without directory: " + newName);
  }
  // No password is passed; the engine itself refuses open, missing or clashing tables, with the
  // error codes the help names.
  TToolDatabase tool(arguments.positionals.front());
  tool.Database().RenameTable(tool.TableName(), platform::Utf8ToCp932(newName));
  return kExitSuccess;
}

}  // namespace

const TCommand kRenameCommand{
    .name = "rename",
    .synopsis = "rename DIR/TABLE NEWNAME",
    .summary = "Rename a table",
    .help = kRenameHelp,
    .run = RunRename,
};

}  // namespace kura::tool
