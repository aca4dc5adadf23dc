/*
 * Implements the sql command. RunSql reads all flags and options, opens the database directory
 * named first, and hands one TSqlRunner to one of three sources of statements: the STATEMENT
 * argument, the interactive shell when standard input is a terminal, or all of standard input as a
 * script. Every option is read before the directory is opened, so a usage error never touches the
 * database.
 */
#include "tools/kura/sql_command.h"

#include <unistd.h>

#include <array>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/kura/command_arguments.h"
#include "tools/kura/number_argument.h"
#include "tools/kura/option_values.h"
#include "tools/kura/sql_runner.h"
#include "tools/kura/sql_shell.h"
#include "tools/kura/tool_database.h"

namespace kura::tool {
namespace {

constexpr std::string_view kPlanFlag = "--plan";
constexpr std::string_view kLiveFlag = "--live";
constexpr std::string_view kMaxRowsOption = "--max-rows";
// Only --max-rows takes a value; --plan and --live are taken out as flags before parsing.
constexpr std::array<std::string_view, 1> kValueOptions = {kMaxRowsOption};

constexpr std::string_view kSqlHelp =
    "Runs SQL statements against the tables of the database directory DIR: the STATEMENT\n"
    "given (or several, each ended by \";\"), else the script read from standard input,\n"
    "statements separated by \";\" (outside '...' strings, \"...\" and [...] names, -- and\n"
    "/* */ comments). A script stops at its first error; error positions are its lines\n"
    "and columns.\n"
    "\n"
    "Each SELECT writes a header line naming its result columns, then its rows in the text\n"
    "format of \"kura dump\" (see docs/kura-text-format.md); an empty line separates the\n"
    "results of a script.\n"
    "\n"
    "Without STATEMENT on a terminal, an interactive shell: a statement runs once its \";\"\n"
    "is typed, errors are printed and the shell goes on, Ctrl-D ends it; lines can be\n"
    "edited and the history is kept in ~/.kura_history.\n"
    "\n"
    "Options:\n"
    "  --plan        Also write each statement's plan to standard error.\n"
    "  --live        Ask for live results (the source table's own records).\n"
    "  --max-rows N  At most N rows per result.\n";

// Gives -1, the runner's "no limit", when --max-rows is absent. A given value must be 0 or more,
// so --max-rows -1 is refused rather than read as no limit.
std::int32_t MaxRowCountFrom(const TParsedArguments& arguments) {
  const auto given = arguments.options.find(kMaxRowsOption);
  if (given == arguments.options.end()) return -1;
  const auto count = ParseNumberArgument<std::int32_t>(given->second, "row count");
  if (count < 0) throw EUsageError("invalid row count: " + given->second);
  return count;
}

// Reads standard input to its end as raw bytes. istreambuf_iterator skips no whitespace, so the
// script's line breaks, and with them its error positions, stay as typed.
std::string StandardInput() {
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int RunSql(TCommandContext& context) {
  // This is a copy because the flags are taken out of it before ParseArguments sees the rest.
  std::vector<std::string> remaining = context.arguments;
  TSqlOptions options{.plan = TakeFlag(remaining, kPlanFlag), .live = TakeFlag(remaining, kLiveFlag)};
  const TParsedArguments arguments = ParseArguments(remaining, kValueOptions);
  const std::vector<std::string>& positionals = arguments.positionals;
  if (positionals.empty() || positionals.size() > 2) {
    throw EUsageError("sql takes a database directory and at most one statement");
  }
  options.maxRowCount = MaxRowCountFrom(arguments);

  TToolDatabase tool(TDirectoryArgument{positionals.front()});
  TSqlRunner runner(tool.Database(), options, context.out, context.err);
  // A second positional is the statement text, and it wins over standard input even when standard
  // input is not a terminal.
  if (positionals.size() == 2) {
    runner.RunScript(positionals.back());
  } else if (::isatty(STDIN_FILENO) != 0) {
    RunSqlShell(runner, context.out, context.err);
  } else {
    runner.RunScript(StandardInput());
  }
  return kExitSuccess;
}

}  // namespace

const TCommand kSqlCommand{
    .name = "sql",
    .synopsis = "sql DIR [--plan] [--live] [--max-rows N] [STATEMENT]",
    .summary = "Run SQL statements and write their results as tab-separated text",
    .help = kSqlHelp,
    .run = RunSql,
};

}  // namespace kura::tool
