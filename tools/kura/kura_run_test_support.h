#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kura::tool_test {

struct TKuraRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built kura program with `arguments`, its environment extended by `environment`
// ("NAME=VALUE" entries); output and errors pass through files in `scratchDirectory`.
TKuraRun RunKura(const std::vector<std::string>& arguments, const std::string& scratchDirectory,
                 const std::vector<std::string>& environment = {});
// Runs it likewise with `input` as its standard input.
TKuraRun RunKuraWithInput(const std::vector<std::string>& arguments, const std::string& input,
                          const std::string& scratchDirectory);

// The built kura program running in the background (its output goes to files in the
// scratch directory); killed with SIGKILL at the latest when the object goes.
class TKuraProcess {
 public:
  TKuraProcess(const std::vector<std::string>& arguments, const std::string& scratchDirectory);
  ~TKuraProcess();
  TKuraProcess(const TKuraProcess&) = delete;
  TKuraProcess& operator=(const TKuraProcess&) = delete;

  // It has not ended yet.
  bool Running() const;
  // Kills it (SIGKILL) and waits for its end.
  void Kill();
  // What it wrote to standard error so far.
  std::string Errors() const;

 private:
  std::string errPath_;
  pid_t pid_ = 0;
};

}  // namespace kura::tool_test
