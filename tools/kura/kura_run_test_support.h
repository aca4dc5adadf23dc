#pragma once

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

}  // namespace kura::tool_test
