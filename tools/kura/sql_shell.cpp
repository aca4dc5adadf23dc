#include "tools/kura/sql_shell.h"

// libedit's readline interface.
#include <editline/readline.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "tools/kura/error_message.h"
#include "tools/kura/sql_script.h"
#include "tools/kura/strict_charset.h"

namespace kura::tool {
namespace {

constexpr const char* kPrompt = "kura> ";
constexpr const char* kContinuationPrompt = "   -> ";
constexpr const char* kHistoryFile = "/.kura_history";

// The line history, read from the history file at the start and written back at the end;
// no file without a home directory.
class TLineHistory {
 public:
  TLineHistory() {
    using_history();
    if (const char* home = std::getenv("HOME")) {
      path_ = std::string(home) + kHistoryFile;
      read_history(path_->c_str());
    }
  }
  ~TLineHistory() {
    if (path_) write_history(path_->c_str());
  }
  TLineHistory(const TLineHistory&) = delete;
  TLineHistory& operator=(const TLineHistory&) = delete;

 private:
  std::optional<std::string> path_;
};

// One line typed at the prompt, without its line end; none at end of input.
std::optional<std::string> ReadLine(const char* prompt) {
  const std::unique_ptr<char, decltype(&std::free)> line(readline(prompt), &std::free);
  if (!line) return std::nullopt;
  if (*line != '\0') add_history(line.get());
  return std::string(line.get());
}

}  // namespace

void RunSqlShell(TSqlRunner& runner, std::ostream& out, std::ostream& err) {
  const TLineHistory history;
  // The typed text (cp932) of a statement not yet ended by ";".
  std::string pending;
  for (;;) {
    out.flush();
    const std::optional<std::string> line = ReadLine(pending.empty() ? kPrompt : kContinuationPrompt);
    if (!line) break;
    try {
      pending += Utf8ToCp932Strictly(*line) + '\n';
      const TSplitScript typed = SplitScript(pending);
      pending = typed.rest ? typed.rest->text : std::string();
      for (const TScriptStatement& statement : typed.statements) runner.Run(statement);
    } catch (const std::exception& error) {
      out.flush();
      WriteErrorMessage(error, err);
    }
  }
  out << '\n';
}

}  // namespace kura::tool
