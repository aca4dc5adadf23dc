#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/files/engine_file.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"

// The engine the fuzz targets share within one process, and their in-memory files.
namespace kura::fuzz {

// The password of the encrypted tables of the seed corpora; the session always holds it.
inline constexpr std::string_view kFuzzPassword = "fuzz";

// The process's engine with one session on the in-memory database, made at the first use,
// so that the many inputs of a fuzzing run find it ready. Locks give up at once: in one
// thread a refused lock never frees itself.
class TFuzzDatabase {
 public:
  static TFuzzDatabase& Instance();
  TFuzzDatabase(const TFuzzDatabase&) = delete;
  TFuzzDatabase& operator=(const TFuzzDatabase&) = delete;

  TDataEngine& Engine() noexcept { return engine_; }
  TDataDirectory& Database() const noexcept { return *database_; }
  // "Memory/<name>", the in-memory file of that name in the database.
  static std::string FilePath(std::string_view name);

  // A closed view of the in-memory file at `path`.
  std::unique_ptr<TEngineFile> FileView(const std::string& path);
  // Creates (or replaces) the in-memory file at `path` holding `bytes`.
  void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);
  // The contents of the in-memory file at `path`.
  std::vector<std::uint8_t> ReadFile(const std::string& path);
  // Deletes the in-memory file at `path` when it exists; false when it is still open.
  bool DeleteFile(const std::string& path);
  // After an input whose cursors have all closed: the table still open in the database was
  // left behind by the engine (std::logic_error).
  void RequireClosed(std::string_view tableName) const;

 private:
  TFuzzDatabase();

  TDataEngine engine_;
  TDataDirectory* database_ = nullptr;
};

// In-memory files deleted when the scope ends, however it ends.
class TScratchFiles {
 public:
  explicit TScratchFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  ~TScratchFiles();
  TScratchFiles(TScratchFiles&&) noexcept = default;
  TScratchFiles(const TScratchFiles&) = delete;
  TScratchFiles& operator=(const TScratchFiles&) = delete;

 private:
  std::vector<std::string> paths_;
};

}  // namespace kura::fuzz
