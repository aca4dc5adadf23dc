/*
 * Dispatches a kura command line: no arguments prints the overview to standard error as a usage
 * error, a leading "--help" or "-h" prints it to standard output, and otherwise the first argument
 * names the command. "--help" anywhere before "--" in the rest prints that command's help; else
 * the command runs with a context holding the remaining arguments and both streams. RunCommand
 * turns exceptions into exit statuses: EUsageError into the message plus the command's usage line
 * with kExitUsage, any other std::exception into WriteErrorMessage output with kExitFailure.
 */
#include "tools/kura/kura_tool.h"

#include <algorithm>
#include <exception>

#include "tools/kura/command.h"
#include "tools/kura/error_message.h"
#include "tools/kura/help_command.h"

namespace kura::tool {
namespace {

bool IsHelpRequest(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// "--help" anywhere among the options asks for the command's help.
bool AsksForHelp(std::span<const std::string> arguments) {
  // Arguments after "--" are passed on as they are, so a "--help" there is not a help request.
  const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
  return std::any_of(arguments.begin(), optionsEnd, [](const std::string& argument) { return IsHelpRequest(argument); });
}

int ReportUsageError(const TCommand* command, const std::string& message, std::ostream& err) {
  err << "kura: " << message << '\n';
  // A known command shows its own usage line; an unknown one points to the overview.
  if (command != nullptr) {
    err << UsageLine(*command) << '\n';
  } else {
    err << "Run \"kura --help\" for the list of commands.\n";
  }
  return kExitUsage;
}

int RunCommand(const TCommand& command, TCommandContext& context) {
  try {
    return command.run(context);
  } catch (const EUsageError& error) {
    return ReportUsageError(&command, error.what(), context.err);
  } catch (const std::exception& error) {
    WriteErrorMessage(error, context.err);
    return kExitFailure;
  }
}

}  // namespace

int RunKura(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    PrintOverview(err);
    return kExitUsage;
  }
  if (IsHelpRequest(arguments.front())) {
    PrintOverview(out);
    return kExitSuccess;
  }
  const TCommand* command = FindCommand(arguments.front());
  if (command == nullptr) return ReportUsageError(nullptr, "unknown command " + arguments.front(), err);
  const std::span<const std::string> commandArguments = arguments.subspan(1);
  if (AsksForHelp(commandArguments)) {
    PrintCommandHelp(*command, out);
    return kExitSuccess;
  }
  TCommandContext context{
      .arguments = {commandArguments.begin(), commandArguments.end()}, .out = out, .err = err};
  return RunCommand(*command, context);
}

}  // namespace kura::tool
