#pragma once

#include <string>
#include <string_view>

// The name rules of the components: "/" is the separator and a "\" given by a caller
// becomes "/"; a database or table name "looks like a path" when it contains "/".
namespace kura {

std::string WithSlashes(std::string_view name);
bool LooksLikePath(std::string_view name) noexcept;
// Without trailing "/", except that the root directory "/" stays.
std::string WithoutTrailingSlashes(std::string_view directory);

struct TTablePath {
  // Empty when the name has no directory part.
  std::string directory;
  std::string tableName;
};
// A table name that looks like a path split into its directory and its file name.
TTablePath SplitTablePath(std::string_view name);

}  // namespace kura
