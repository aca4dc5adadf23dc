/*
 * Reads a whole file into a string in 64 KiB chunks, through a C stream that TCFile closes on
 * every exit, throws included.
 */
#include "app/c_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace questlist {

std::string ReadFileBytes(const std::filesystem::path& path) {
  const TCFile file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error(std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, count);
  // A zero count from fread means either end of file or an error; ferror tells the two apart.
  if (std::ferror(file.get())) throw std::runtime_error(std::strerror(errno));
  return bytes;
}

}  // namespace questlist
