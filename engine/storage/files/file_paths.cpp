/*
 * Turns caller file names to "/" separators while stepping over cp932 double-byte characters, and
 * picks the temporary directory.
 */
#include "engine/storage/files/file_paths.h"

#include <cstdlib>

#include "platform/text/charset.h"

namespace kura {

std::string ToEnginePath(std::string_view name) {
  std::string path(name);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (platform::IsCp932LeadByte(static_cast<unsigned char>(path[i]))) {
      // This skips the trail byte, so a 0x5C trail byte is never rewritten.
      ++i;
    } else if (path[i] == '\\') {
      path[i] = '/';
    }
  }
  return path;
}

std::string TemporaryDirectory() {
  const char* variable = std::getenv("TMPDIR");
  std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  if (directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace kura
