#pragma once

#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kura::tool {

inline constexpr int kExitSuccess = 0;
// An engine failure (its message went to standard error).
inline constexpr int kExitFailure = 1;
// The command line was not understood.
inline constexpr int kExitUsage = 2;

struct TCommandContext {
  // The arguments after the command name.
  std::vector<std::string> arguments;
  std::ostream& out;
  std::ostream& err;
};

// One command of the tool. Each lives in a file of its own and is listed once in the
// command table (commands.cpp).
struct TCommand {
  std::string_view name;
  // The command line after "kura", e.g. "info [--password P] DIR/TABLE".
  std::string_view synopsis;
  std::string_view summary;
  // What `kura help NAME` prints after the synopsis.
  std::string_view help;
  // Returns the exit status; engine errors and usage errors propagate to the dispatcher.
  int (*run)(TCommandContext& context);
};

// A command line that the command does not understand.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every command, in the order `kura --help` lists them.
std::span<const TCommand* const> Commands();
const TCommand* FindCommand(std::string_view name);

// The usage line of a command ("Usage: kura " + synopsis).
std::string UsageLine(const TCommand& command);

}  // namespace kura::tool
