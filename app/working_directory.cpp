#include "app/working_directory.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <stdexcept>

namespace questlist {

TWorkingDirectory::TWorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  if (::chdir(path.c_str()) != 0) throw std::runtime_error("cannot work in " + path);
}

TWorkingDirectory::~TWorkingDirectory() {
  // Going on in the wrong directory would write into another user's files.
  if (::chdir(previous_.c_str()) != 0) std::terminate();
}

}  // namespace questlist
