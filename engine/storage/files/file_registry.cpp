/*
 * Keeps one shared file object per name in two TFileList instances, one for disk and one for
 * in-memory files. Each list is a sorted vector behind its own mutex. Every public call first
 * turns the name into its list name with FileNameOf, then holds that list's lock across the whole
 * lookup and change. Attach carries both opening and creating. Files come from MakeFile and enter
 * a list only after their open or create succeeds. CloseFile, RenameFile and DeleteFile take them
 * out again with Take.
 */
#include "engine/storage/files/file_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/file_paths.h"
#include "engine/storage/files/memory_file.h"
#include "engine/storage/files/physical_file.h"
#include "platform/text/charset.h"

namespace kura {
namespace {

// Negated so that it can stand where a handle or a result below 0 is expected.
constexpr std::int32_t kAccessDenied = -static_cast<std::int32_t>(kErrAccessDenied);

// Single-byte letters in upper case; double-byte characters unchanged, so that a trail
// byte that happens to be an ASCII letter is not folded.
std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const auto byte = static_cast<unsigned char>(folded[i]);
    // Skipping the trail byte means the pair 0x83 0x61 keeps its 0x61 unchanged while a lone "a"
    // becomes "A".
    if (platform::IsCp932LeadByte(byte)) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      folded[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return folded;
}

}  // namespace

// One name-sorted list of files with its lock. Entries are found by binary search on a key:
// the file name itself, or its case-folded form for a list that ignores case.
class TFileRegistry::TFileList {
 public:
  explicit TFileList(bool ignoreCase) : ignoreCase_(ignoreCase) {}

  std::mutex& Lock() noexcept { return lock_; }

  TBaseFile* Find(std::string_view fileName) {
    // The key is computed twice: once to find the insertion point, and once to confirm the entry
    // there is an exact match rather than the next name up.
    const auto entry = LowerBound(KeyOf(fileName));
    return entry != entries_.end() && entry->key == KeyOf(fileName) ? entry->file.get() : nullptr;
  }

  void Insert(std::unique_ptr<TBaseFile> file) {
    // Inserting at the lower bound keeps the vector sorted. An equal key is not rejected here, so
    // callers look the name up first under the same lock.
    std::string key = KeyOf(file->Name());
    const auto at = LowerBound(key);
    entries_.insert(at, TEntry{std::move(key), std::move(file)});
  }

  std::unique_ptr<TBaseFile> Take(const TBaseFile& file) {
    // The file must be in the list under the key of its current Name(). RenameFile therefore takes
    // it out before renaming.
    const auto entry = LowerBound(KeyOf(file.Name()));
    std::unique_ptr<TBaseFile> taken = std::move(entry->file);
    entries_.erase(entry);
    return taken;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const TEntry& entry : entries_) names.push_back(entry.file->Name());
    return names;
  }

 private:
  struct TEntry {
    std::string key;
    std::unique_ptr<TBaseFile> file;
  };

  std::string KeyOf(std::string_view fileName) const { return ignoreCase_ ? FoldCase(fileName) : std::string(fileName); }

  std::vector<TEntry>::iterator LowerBound(const std::string& key) {
    // A heterogeneous comparator lets the entries be searched by a plain key string.
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const TEntry& entry, const std::string& value) { return entry.key < value; });
  }

  const bool ignoreCase_;
  std::mutex lock_;
  std::vector<TEntry> entries_;
};

TFileRegistry::TFileRegistry(TEngineErrors& errors)
    : errors_(errors), diskFiles_(std::make_unique<TFileList>(false)), memoryFiles_(std::make_unique<TFileList>(true)) {}

TFileRegistry::~TFileRegistry() = default;

TFileRegistry::TFileList& TFileRegistry::ListOf(bool inMemory) const noexcept {
  return inMemory ? *memoryFiles_ : *diskFiles_;
}

std::string TFileRegistry::FileNameOf(std::string_view name, bool inMemory) {
  // For a disk file the path is made absolute and normalised, so "d/../a.dat" opened from /w
  // becomes "/w/a.dat". If absolute fails, the converted relative path is kept. An empty name
  // stays empty.
  std::string path = ToEnginePath(name);
  if (inMemory || path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

void TFileRegistry::SetDiskFileMaker(TDiskFileMaker maker) { diskFileMaker_ = std::move(maker); }

std::unique_ptr<TBaseFile> TFileRegistry::MakeFile(std::string fileName, bool inMemory) {
  if (inMemory) return std::make_unique<TMemoryFile>(errors_, std::move(fileName));
  if (diskFileMaker_) return diskFileMaker_(errors_, std::move(fileName));
  return std::make_unique<TPhysicalFile>(errors_, std::move(fileName));
}

template <typename Start>
TFileHandle TFileRegistry::Attach(std::string_view name, bool inMemory, const TFileOpenFlags& flags, Start start) {
  const std::string fileName = FileNameOf(name, inMemory);
  TFileList& list = ListOf(inMemory);
  const std::lock_guard guard(list.Lock());
  if (TBaseFile* known = list.Find(fileName)) {
    if (known->OpenCount() == 0) {
      // With no handles open, the new opener's flags replace the old ones. Otherwise, a request is
      // refused if either the current holder or the request is exclusive.
      known->SetOpenFlags(flags);
    } else if (known->Exclusive() || flags.exclusive) {
      return TFileHandle{nullptr, kAccessDenied};
    }
    const std::int32_t handle = start(*known);
    // When start fails, the file stays listed but the caller gets a null file together with the
    // negated code.
    return TFileHandle{handle < 0 ? nullptr : known, handle};
  }
  std::unique_ptr<TBaseFile> file = MakeFile(fileName, inMemory);
  file->SetOpenFlags(flags);
  const std::int32_t handle = start(*file);
  // A new object enters the list only once it opened. On failure the unique_ptr destroys it.
  if (handle < 0) return TFileHandle{nullptr, handle};
  TBaseFile* opened = file.get();
  list.Insert(std::move(file));
  return TFileHandle{opened, handle};
}

TFileHandle TFileRegistry::OpenFile(std::string_view name, bool inMemory, const TFileOpenFlags& flags) {
  return Attach(name, inMemory, flags, [](TBaseFile& file) { return file.OpenExisting(); });
}

TFileHandle TFileRegistry::CreateFile(std::string_view name, bool inMemory, const TFileOpenFlags& flags) {
  TFileOpenFlags exclusive = flags;
  // Forcing exclusive means a create on an open name is refused in Attach. The created file also
  // keeps every other opener out until its last handle closes.
  exclusive.exclusive = true;
  return Attach(name, inMemory, exclusive, [](TBaseFile& file) { return file.CreateNew(); });
}

void TFileRegistry::CloseFile(TBaseFile& file, std::int32_t handle, bool inMemory) {
  TFileList& list = ListOf(inMemory);
  const std::lock_guard guard(list.Lock());
  file.ReleaseHandle(handle);
  // The file stays listed while handles remain, and also when it is a non-temporary in-memory
  // file, which keeps its contents.
  if (file.OpenCount() > 0 || (inMemory && !file.Temporary())) return;
  if (file.Temporary()) file.Remove();
  list.Take(file);
}

std::int32_t TFileRegistry::RenameFile(std::string_view oldName, std::string_view newName, bool inMemory) {
  const std::string oldFileName = FileNameOf(oldName, inMemory);
  const std::string newFileName = FileNameOf(newName, inMemory);
  TFileList& list = ListOf(inMemory);
  const std::lock_guard guard(list.Lock());
  TBaseFile* known = list.Find(oldFileName);
  // An in-memory name may be renamed to a spelling that differs only in case.
  if (const TBaseFile* target = list.Find(newFileName); target != nullptr && target != known) return kAccessDenied;
  if (known == nullptr) {
    if (inMemory) return -static_cast<std::int32_t>(errors_.RecordOsFailure(ENOENT));
    // A disk file that is not listed is renamed through a throwaway object from MakeFile, so the
    // disk file maker sees this call too.
    return MakeFile(oldFileName, false)->Rename(newFileName);
  }
  if (known->OpenCount() > 0) return kAccessDenied;
  // The file is taken out before renaming and reinserted afterwards, so its entry is keyed and
  // sorted by the name it has after Rename.
  std::unique_ptr<TBaseFile> file = list.Take(*known);
  const std::int32_t result = file->Rename(newFileName);
  list.Insert(std::move(file));
  return result;
}

std::int32_t TFileRegistry::DeleteFile(std::string_view name, bool inMemory) {
  const std::string fileName = FileNameOf(name, inMemory);
  TFileList& list = ListOf(inMemory);
  const std::lock_guard guard(list.Lock());
  TBaseFile* known = list.Find(fileName);
  if (known == nullptr) {
    if (inMemory) return -static_cast<std::int32_t>(errors_.RecordOsFailure(ENOENT));
    // An unlisted disk file is removed through a throwaway object. An unlisted in-memory name has
    // no contents to remove, so it reports ENOENT.
    return MakeFile(fileName, false)->Remove();
  }
  if (known->OpenCount() > 0) return kAccessDenied;
  // The entry leaves the list whatever Remove returned.
  const std::int32_t result = known->Remove();
  list.Take(*known);
  return result;
}

bool TFileRegistry::FileExists(std::string_view name, bool inMemory) {
  const std::string fileName = FileNameOf(name, inMemory);
  TFileList& list = ListOf(inMemory);
  {
    const std::lock_guard guard(list.Lock());
    // The lock is released before stat, so the disk check runs unlocked.
    if (list.Find(fileName) != nullptr) return true;
  }
  struct stat status {};
  // In-memory names exist only in the list. Disk names also count when stat finds a non-directory.
  return !inMemory && ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::vector<std::string> TFileRegistry::MemoryFileNames() {
  const std::lock_guard guard(memoryFiles_->Lock());
  // Names come in the list's order, which for in-memory files is the order of their case-folded
  // keys.
  return memoryFiles_->Names();
}

}  // namespace kura
