#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/engine_errors.h"
#include "engine/storage/files/base_file.h"

namespace kura {

// A handle on a shared file; `handle` below 0 is the negated engine code of a refusal.
struct TFileHandle {
  TBaseFile* file = nullptr;
  std::int32_t handle = 0;
};

// Makes the object of a disk file (the registry makes in-memory files itself). The file
// layer's seam: tests give a maker whose files fail chosen calls.
using TDiskFileMaker = std::function<std::unique_ptr<TBaseFile>(TEngineErrors& errors, std::string path)>;

// The process's open files by name: one list of disk files and one of in-memory files,
// each sorted by name and guarded by its own lock. A name is held at most once per list,
// so every session that opens a name shares one file object. Disk names are kept as
// absolute paths; in-memory names compare without regard to ASCII case (table names do).
//
// Results below 0 are negated engine codes. A disk file leaves the list when its last handle
// closes; an in-memory file stays, with its contents, until it is deleted; a temporary file
// of either kind is deleted at its last close.
class TFileRegistry {
 public:
  explicit TFileRegistry(TEngineErrors& errors);
  ~TFileRegistry();
  TFileRegistry(const TFileRegistry&) = delete;
  TFileRegistry& operator=(const TFileRegistry&) = delete;

  // A new handle on the named file. The first opener's flags hold until the last handle
  // closes; an exclusive file, or an exclusive request on an open file, is refused (11013).
  TFileHandle OpenFile(std::string_view name, bool inMemory, const TFileOpenFlags& flags);
  // Creates (or truncates) the file, always exclusively; refused (11013) while it is open.
  TFileHandle CreateFile(std::string_view name, bool inMemory, const TFileOpenFlags& flags);
  void CloseFile(TBaseFile& file, std::int32_t handle, bool inMemory);
  // Refused (11013) while the file is open or when the new name is taken.
  std::int32_t RenameFile(std::string_view oldName, std::string_view newName, bool inMemory);
  // Refused (11013) while the file is open.
  std::int32_t DeleteFile(std::string_view name, bool inMemory);
  // Known to the registry or, for a disk file, present on disk.
  bool FileExists(std::string_view name, bool inMemory);
  // Disk files made from now on come from `maker` (the plain disk file when empty).
  void SetDiskFileMaker(TDiskFileMaker maker);

  // The names of all in-memory files, in name order.
  std::vector<std::string> MemoryFileNames();

 private:
  class TFileList;

  TFileList& ListOf(bool inMemory) const noexcept;
  // The file name used in the list: the absolute path of a disk file, the given name of an
  // in-memory file; separators are turned to "/" in both.
  static std::string FileNameOf(std::string_view name, bool inMemory);
  std::unique_ptr<TBaseFile> MakeFile(std::string fileName, bool inMemory);
  // Opens or creates through `start` (OpenExisting or CreateNew) following the registry rules.
  template <typename Start>
  TFileHandle Attach(std::string_view name, bool inMemory, const TFileOpenFlags& flags, Start start);

  TEngineErrors& errors_;
  TDiskFileMaker diskFileMaker_;
  std::unique_ptr<TFileList> diskFiles_;
  std::unique_ptr<TFileList> memoryFiles_;
};

}  // namespace kura
