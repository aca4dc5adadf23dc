#pragma once

#include <string>

namespace questlist {

// Makes `path` the process's working directory while it lives and goes back afterwards.
// Throws std::runtime_error when either directory cannot be entered.
class TWorkingDirectory {
 public:
  explicit TWorkingDirectory(const std::string& path);
  ~TWorkingDirectory();
  TWorkingDirectory(const TWorkingDirectory&) = delete;
  TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace questlist
