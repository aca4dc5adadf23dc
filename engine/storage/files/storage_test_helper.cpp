// A second process for the storage tests: it opens and locks files through the engine's
// file layer as told, one command per line on standard input, and answers one line each:
//   open shared|exclusive <path>  -> "ok <read-only> <read-only attribute>" | "error <code>"
//   lock <offset> <length>        -> "ok" | "refused"
//   unlock <offset> <length>      -> "ok" | "refused"
//   close                         -> "ok"
//   drop-root                     -> "ok" (runs as nobody from here on when started as root)
// It exits at the end of its input, which releases everything it holds.
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/storage/files/engine_file.h"
#include "engine/storage/files/helper_loop.h"

namespace {

using namespace kura;
using namespace kura::storage_test;

class TFileHelper {
 public:
  const THelperCommands& Commands() const noexcept { return commands_; }

 private:
  std::string Open(std::istringstream& words) {
    const std::string mode = Word(words);
    std::string path;
    std::getline(words >> std::ws, path);
    file_.Close();
    file_.SetFileName(path);
    file_.SetExclusive(mode == "exclusive");
    file_.Open();
    return Ok(Flag(file_.ReadOnly()) + " " + Flag(file_.ReadOnlyAttribute()));
  }

  std::string Lock(std::istringstream& words, bool lock) {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    words >> offset >> length;
    const bool done = lock ? file_.LockRange(true, length, offset) : file_.UnlockRange(true, length, offset);
    return done ? Ok() : "refused";
  }

  TEngineErrors errors_;
  TFileRegistry registry_{errors_};
  TCompressionHooks compression_;
  TEngineFile file_{registry_, errors_, compression_};

  const THelperCommands commands_{
      {"open", [this](auto& words) { return Open(words); }},
      {"lock", [this](auto& words) { return Lock(words, true); }},
      {"unlock", [this](auto& words) { return Lock(words, false); }},
      {"close", [this](auto&) { return file_.Close(), Ok(); }},
      {"drop-root", [](auto&) { return DropRoot(); }},
  };
};

}  // namespace

int main() { return RunHelperLoop(TFileHelper().Commands()); }
