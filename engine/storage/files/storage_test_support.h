#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/common/kura_engine_error.h"
#include "engine/storage/files/compression_hooks.h"
#include "engine/storage/files/engine_file.h"
#include "engine/storage/files/file_registry.h"

namespace kura::storage_test {

// A fresh directory (under `parent`, by default the temporary directory), removed with
// everything in it.
class TTempDirectory {
 public:
  explicit TTempDirectory(const std::string& parent = "");
  ~TTempDirectory();
  TTempDirectory(const TTempDirectory&) = delete;
  TTempDirectory& operator=(const TTempDirectory&) = delete;

  const std::string& Path() const noexcept { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// A helper program (its loop is RunHelperLoop) running as another process. Each Ask sends
// one command line and returns the answer line ("" when the helper is gone).
class THelperProcess {
 public:
  // Starts `program`, the path of the test suite's helper.
  explicit THelperProcess(const std::string& program);
  // Ends the helper's input and waits for it, which releases whatever it holds.
  ~THelperProcess();
  THelperProcess(const THelperProcess&) = delete;
  THelperProcess& operator=(const THelperProcess&) = delete;

  std::string Ask(const std::string& command);
  // The two halves of Ask, for helpers that answer a command with several lines.
  void Send(const std::string& command);
  std::string ReadLine();
  // Ends the helper at once (SIGKILL), as a crash would, whatever it is doing.
  void Kill();

 private:
  pid_t pid_ = -1;
  int toHelper_ = -1;
  int fromHelper_ = -1;
};

// What an engine lends its files: error reporting, the registry and compression steps.
struct TFileServices {
  TEngineErrors errors;
  TFileRegistry registry{errors};
  TCompressionHooks compression;

  // A closed view of `name`.
  std::unique_ptr<TEngineFile> View(std::string_view name, bool inMemory = false);
};

// The engine code `action` raises, or 0 when it returns normally.
template <typename Action>
std::uint16_t EngineCodeOf(Action&& action) {
  try {
    action();
  } catch (const EKuraEngineError& error) {
    return error.EngineCode();
  }
  return 0;
}

// Bytes that compress moderately, different for each seed.
std::vector<std::uint8_t> SampleBytes(std::size_t count, std::uint32_t seed = 1);

// The whole contents of an open view, read from the start.
std::vector<std::uint8_t> ReadAll(TEngineFile& file);
// Replaces the contents of an open view.
void ReplaceContents(TEngineFile& file, const std::vector<std::uint8_t>& bytes);

}  // namespace kura::storage_test
