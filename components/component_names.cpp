/*
 * String helpers for component names: slash normalizing, path detection, trimming and splitting
 * table paths.
 */
#include "components/component_names.h"

#include <algorithm>

namespace kura {

std::string WithSlashes(std::string_view name) {
  std::string result(name);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool LooksLikePath(std::string_view name) noexcept { return name.find('/') != std::string_view::npos; }

std::string WithoutTrailingSlashes(std::string_view directory) {
  const std::size_t end = directory.find_last_not_of('/');
  // An empty or all-slash input keeps at most its first character: "///" gives "/", "" gives "".
  if (end == std::string_view::npos) return std::string(directory.substr(0, 1));
  return std::string(directory.substr(0, end + 1));
}

TTablePath SplitTablePath(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(name)};
  // A slash at position 0 keeps the root as directory: "/t" splits into "/" and "t", "a/b/t" into
  // "a/b" and "t".
  return {slash == 0 ? std::string("/") : std::string(name.substr(0, slash)), std::string(name.substr(slash + 1))};
}

}  // namespace kura
