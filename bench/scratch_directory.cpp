/*
 * Creates a fresh directory under the temporary directory and removes it, with its contents, on
 * destruction; removal errors are ignored so the destructor never throws.
 */
#include "bench/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/storage/files/file_paths.h"

namespace kura::bench {

TScratchDirectory::TScratchDirectory(std::string_view prefix) {
  std::string pattern = TemporaryDirectory() + std::string(prefix) + "_XXXXXX";
  // mkdtemp fills in the six X characters in place, so the pattern's own buffer becomes the
  // created path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = std::move(pattern);
}

TScratchDirectory::~TScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kura::bench
