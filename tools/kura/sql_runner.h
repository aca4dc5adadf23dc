#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "engine/storage/tables/data_directory.h"
#include "tools/kura/sql_script.h"

namespace kura::tool {

// How `kura sql` runs each statement.
struct TSqlOptions {
  // The plan text of each statement goes to the error stream.
  bool plan = false;
  // A SELECT asks for a live result.
  bool live = false;
  // At most this many rows per result; -1 for no limit.
  std::int32_t maxRowCount = -1;
};

// Runs SQL statements against one database directory: each result as a header line of its
// column names and its rows in the text format of `kura dump`, one empty line between
// results; plans (LF line ends) to the error stream.
class TSqlRunner {
 public:
  // `directory` and the streams must outlive the runner.
  TSqlRunner(TDataDirectory& directory, TSqlOptions options, std::ostream& out, std::ostream& err);

  // Prepares and executes one statement at its position in its script; the engine's errors
  // propagate (their positions are script positions).
  void Run(const TScriptStatement& statement);
  // Runs every statement of a UTF-8 script, the last one with or without its ";"; the
  // first error propagates and ends the script.
  void RunScript(std::string_view utf8Script);

 private:
  TDataDirectory& directory_;
  TSqlOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  bool resultWritten_ = false;
};

}  // namespace kura::tool
