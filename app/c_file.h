#pragma once

#include <cstdio>
#include <memory>

namespace questlist {

// Closes a C stream when it goes; for streams whose close result nobody needs.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TCFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace questlist
