/*
 * Implements the "optimize" command. It takes the --backup flag out of the arguments, parses
 * --password and --index from the rest, opens the one named table through TToolDatabase and hands
 * it to OptimizeTable. It then prints how many records were copied.
 */
#include "tools/kura/optimize_command.h"

#include <array>

#include "engine/cursor/table_optimize.h"
#include "platform/text/charset.h"
#include "tools/kura/command_arguments.h"
#include "tools/kura/option_values.h"
#include "tools/kura/password_option.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kPasswordOption = "--password";
constexpr std::string_view kIndexOption = "--index";
constexpr std::string_view kBackupFlag = "--backup";
constexpr std::array<std::string_view, 2> kValueOptions = {kPasswordOption, kIndexOption};

constexpr std::string_view kOptimizeHelp =
    "Rebuilds the table TABLE of the database directory DIR: every record is copied into\n"
    "new files in the order of an index, keeping its RecordID, AutoInc values and BLOB,\n"
    "Memo and Graphic values, so deleted records and unused index pages and BLOB blocks\n"
    "no longer take room. Prints the number of records copied.\n"
    "\n"
    "Options:\n"
    "  --index NAME   Copy in the order of the secondary index NAME (default: the primary\n"
    "                 index), which makes reading in that order faster.\n"
    "  --backup       Keep the old files under the engine's backup extensions instead of\n"
    "                 deleting them.\n"
    "  --password P   The password of an encrypted table (or KURA_PASSWORD).\n"
    "\n"
    "A table another user has open cannot be rebuilt (engine error 11013); until the new\n"
    "files take the table's name, a failure leaves the table as it was.\n";

int RunOptimize(TCommandContext& context) {
  std::vector<std::string> remaining = context.arguments;
  // --backup is removed before ParseArguments because it has no value and is not among
  // kValueOptions.
  const bool backup = TakeFlag(remaining, kBackupFlag);
  const TParsedArguments arguments = ParseArguments(remaining, kValueOptions);
  if (arguments.positionals.size() != 1) throw EUsageError("optimize takes one table name");
  const auto index = arguments.options.find(kIndexOption);
  // Without --index the empty name is passed, which the help text describes as copying in
  // primary-index order; a given name is converted to cp932, the engine's encoding.
  const std::string indexName = index != arguments.options.end() ? platform::Utf8ToCp932(index->second) : "";
  // The password comes from --password, or else from KURA_PASSWORD; when neither is given the
  // optional stays empty.
  TToolDatabase tool(arguments.positionals.front(), PasswordFrom(arguments, kPasswordOption));
  const std::uint32_t copied = OptimizeTable(tool.Database(), tool.TableName(), indexName, backup);
  context.out << "optimized " << copied << " records\n";
  return kExitSuccess;
}

}  // namespace

const TCommand kOptimizeCommand{
    .name = "optimize",
    .synopsis = "optimize [--password P] [--index NAME] [--backup] DIR/TABLE",
    .summary = "Rebuild a table without its deleted records and unused space",
    .help = kOptimizeHelp,
    .run = RunOptimize,
};

}  // namespace kura::tool
