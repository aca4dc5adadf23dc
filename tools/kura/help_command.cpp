/*
 * Implements `kura help`. With no argument it prints a usage introduction, one aligned line per
 * registered command and closing notes. With one command name it prints that command's usage line,
 * summary and help text. PrintOverview and PrintCommandHelp are exported so other code can print
 * the same texts.
 */
#include "tools/kura/help_command.h"

#include <algorithm>
#include <iomanip>

namespace kura::tool {
namespace {

constexpr std::string_view kOverviewIntroduction =
    "Usage: kura COMMAND [ARGUMENTS]\n"
    "\n"
    "The command-line tool for Kura databases. A table is named DIR/TABLE: the table\n"
    "TABLE of the database directory DIR.\n"
    "\n"
    "Commands:\n";

constexpr std::string_view kOverviewClosing =
    "\n"
    "Run \"kura help COMMAND\" (or \"kura COMMAND --help\") for the details of a command.\n"
    "\n"
    "Passwords of encrypted tables: the commands that need one take it as an option\n"
    "(--password P; \"create\" takes --encrypt PASSWORD) or, when the option is left out,\n"
    "from the environment variable KURA_PASSWORD (\"create --encrypted\" uses it), which\n"
    "keeps it off the command line where other users could see it. Passwords are never\n"
    "printed.\n"
    "\n"
    "Exit status: 0 on success; 1 when the engine reports an error, whose message goes\n"
    "to standard error; 2 when the command line is not understood.\n";

// A bad argument raises EUsageError instead of returning a status; the successful paths both
// return kExitSuccess.
int RunHelp(TCommandContext& context) {
  if (context.arguments.empty()) {
    PrintOverview(context.out);
    return kExitSuccess;
  }
  if (context.arguments.size() > 1) throw EUsageError("help takes at most one command name");
  // The name must match a registered command, including "help" itself.
  const TCommand* command = FindCommand(context.arguments.front());
  if (command == nullptr) throw EUsageError("unknown command " + context.arguments.front());
  PrintCommandHelp(*command, context.out);
  return kExitSuccess;
}

}  // namespace

const TCommand kHelpCommand{
    .name = "help",
    .synopsis = "help [COMMAND]",
    .summary = "Explain the tool, or one command",
    .help = "Without COMMAND, lists the commands of the tool; with it, explains that command.\n",
    .run = RunHelp,
};

void PrintOverview(std::ostream& out) {
  out << kOverviewIntroduction;
  std::size_t nameWidth = 0;
  // The first pass finds the longest command name so the second pass can pad every name to that
  // width. With the names help and create the width is 6, so help is written with two trailing
  // spaces, then three more spaces before its summary.
  for (const TCommand* command : Commands()) nameWidth = std::max(nameWidth, command->name.size());
  for (const TCommand* command : Commands()) {
    out << "  " << std::left << std::setw(static_cast<int>(nameWidth)) << command->name << "   " << command->summary
        << '\n';
  }
  out << kOverviewClosing;
}

void PrintCommandHelp(const TCommand& command, std::ostream& out) {
  // The summary is stored without a final period and the help text ends in its own newline, as
  // kHelpCommand shows. The output therefore reads: usage, blank line, sentence, blank line, help.
  out << UsageLine(command) << "\n\n" << command.summary << ".\n\n" << command.help;
}

}  // namespace kura::tool
