#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace questlist {

// Closes a C stream when it goes; for streams whose close result nobody needs.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TCFile = std::unique_ptr<std::FILE, FileCloser>;

// The whole content of the file at `path`. Throws std::runtime_error with the system's
// reason when it cannot be opened or read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace questlist
