// A second process for the storage tests: it opens and locks files through the engine's
// file layer as told, one command per line on standard input, and answers one line each:
//   open shared|exclusive <path>  -> "ok <read-only> <read-only attribute>" | "error <code>"
//   lock <offset> <length>        -> "ok" | "refused"
//   unlock <offset> <length>      -> "ok" | "refused"
//   close                         -> "ok"
//   drop-root                     -> "ok" (runs as nobody from here on when started as root)
// It exits at the end of its input, which releases everything it holds.
#include <grp.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/common/kura_engine_error.h"
#include "engine/storage/engine_file.h"

namespace {

constexpr uid_t kNobody = 65534;

std::string Open(kura::TEngineFile& file, const std::string& mode, const std::string& path) {
  file.Close();
  file.SetFileName(path);
  file.SetExclusive(mode == "exclusive");
  try {
    file.Open();
  } catch (const kura::EKuraEngineError& error) {
    return "error " + std::to_string(error.EngineCode());
  }
  return "ok " + std::to_string(file.ReadOnly() ? 1 : 0) + " " + std::to_string(file.ReadOnlyAttribute() ? 1 : 0);
}

std::string DropRoot() {
  if (::geteuid() != 0) return "ok";
  const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
  return dropped ? "ok" : "error";
}

}  // namespace

int main() {
  kura::TEngineErrors errors;
  kura::TFileRegistry registry(errors);
  kura::TCompressionHooks compression;
  kura::TEngineFile file(registry, errors, compression);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string answer = "unknown command";
    if (command == "open") {
      std::string mode;
      std::string path;
      words >> mode >> std::ws;
      std::getline(words, path);
      answer = Open(file, mode, path);
    } else if (command == "lock" || command == "unlock") {
      std::int64_t offset = 0;
      std::int64_t length = 0;
      words >> offset >> length;
      const bool done = command == "lock" ? file.LockRange(true, length, offset) : file.UnlockRange(true, length, offset);
      answer = done ? "ok" : "refused";
    } else if (command == "close") {
      file.Close();
      answer = "ok";
    } else if (command == "drop-root") {
      answer = DropRoot();
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
