#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/formats/names.h"

namespace kura {

// The databases a session has open, each with its use count. A database is found by its
// name without regard to case ("Memory" and "memory" are one database) or by its directory
// path, compared exactly because Linux paths are case-sensitive. The list is the only
// owner of its directories; it holds them through shared_ptr so that a session can declare
// it while the directory type is still incomplete. Every operation runs under the list's
// lock; directories are opened under it (so one name is never opened twice) and destroyed
// outside it.
template <typename TDirectory>
class TOpenDatabaseList {
 public:
  using TOpener = std::function<std::unique_ptr<TDirectory>()>;

  TOpenDatabaseList() = default;
  TOpenDatabaseList(const TOpenDatabaseList&) = delete;
  TOpenDatabaseList& operator=(const TOpenDatabaseList&) = delete;
  ~TOpenDatabaseList() { CloseAll(); }

  // The open database named `name` or at `path` (an empty name or path matches none), its use
  // count raised; otherwise the directory `open` makes, added with a use count of 1. An
  // exception from `open` leaves the list as it was.
  TDirectory& Open(std::string_view name, std::string_view path, const TOpener& open) {
    const std::lock_guard lock(lock_);
    if (const auto found = FindEntry(entries_, name, path); found != entries_.end()) {
      ++found->useCount;
      return *found->directory;
    }
    std::unique_ptr<TDirectory> directory = open();
    TDirectory& opened = *directory;
    entries_.push_back(TEntry{std::string(name), std::string(path), std::move(directory), 1});
    return opened;
  }

  // Lowers the use count and closes the database at 0. False when `directory` is not open
  // in this list.
  bool Close(const TDirectory* directory) {
    std::shared_ptr<TDirectory> closed;
    {
      const std::lock_guard lock(lock_);
      const auto found = FindEntry(entries_, directory);
      if (found == entries_.end()) return false;
      if (--found->useCount > 0) return true;
      closed = std::move(found->directory);
      entries_.erase(found);
    }
    return true;
  }

  // Closes every database, the last opened first, whatever its use count.
  void CloseAll() {
    std::vector<TEntry> closed;
    {
      const std::lock_guard lock(lock_);
      closed.swap(entries_);
    }
    while (!closed.empty()) closed.pop_back();
  }

  // The open database of that name, or null; its use count stays as it is.
  TDirectory* Find(std::string_view name) const {
    const std::lock_guard lock(lock_);
    const auto found = FindEntry(entries_, name, {});
    return found != entries_.end() ? found->directory.get() : nullptr;
  }

  // 0 for a database that is not open in this list.
  std::uint32_t UseCount(const TDirectory* directory) const {
    const std::lock_guard lock(lock_);
    const auto found = FindEntry(entries_, directory);
    return found != entries_.end() ? found->useCount : 0;
  }

  std::size_t Count() const {
    const std::lock_guard lock(lock_);
    return entries_.size();
  }

 private:
  struct TEntry {
    std::string name;
    std::string path;
    std::shared_ptr<TDirectory> directory;
    std::uint32_t useCount;
  };

  // An empty name or path matches none.
  template <typename TEntries>
  static auto FindEntry(TEntries& entries, std::string_view name, std::string_view path) {
    return std::ranges::find_if(entries, [&](const TEntry& entry) {
      return (!name.empty() && SameNameIgnoringCase(entry.name, name)) || (!path.empty() && entry.path == path);
    });
  }

  template <typename TEntries>
  static auto FindEntry(TEntries& entries, const TDirectory* directory) {
    return std::ranges::find(entries, directory, [](const TEntry& entry) { return entry.directory.get(); });
  }

  // Recursive: a directory being opened or closed may look at its session's databases.
  mutable std::recursive_mutex lock_;
  std::vector<TEntry> entries_;
};

}  // namespace kura
