/*
 * Implements a session's settings, password lists, database opening and password search. Passwords
 * live in two lists of owned objects: removing one moves it to the removed list instead of
 * destroying it, and adding the same text moves it back, so its cipher context survives. Database
 * opens go through the open-database list, keyed by the memory name or by a directory path, which
 * shares an entry already open. The password search alternates between the held passwords and the
 * password event until one matches or the event declines.
 */
#include "engine/storage/tables/data_session.h"

#include <algorithm>
#include <iterator>

#include "engine/common/cp932_cut.h"
#include "engine/storage/files/file_paths.h"
#include "engine/storage/tables/data_directory.h"

namespace kura {
namespace {

// Passwords compare exactly.
template <typename TList>
auto FindText(TList& list, std::string_view password) {
  // Returns an iterator into whichever list is passed, so callers can move from it and erase it.
  return std::ranges::find(list, password,
                           [](const std::unique_ptr<TDataPassword>& held) -> std::string_view { return held->Text(); });
}

}  // namespace

TDataSession::TDataSession(TDataEngine& engine, std::string_view sessionName)
    : engine_(engine), sessionName_(CutCp932(sessionName, kMaxSessionNameLength)), privateDir_(TemporaryDirectory()) {}

TDataSession::~TDataSession() { databases_.CloseAll(); }

void TDataSession::SetProgressSteps(std::uint16_t steps) noexcept {
  if (steps <= kMaxProgressSteps) progressSteps_ = steps;
}

TSessionLockSettings TDataSession::LockSettings() const noexcept {
  return TSessionLockSettings{
      .lock = {.waitTime = lockWaitTime_, .retryCount = lockRetryCount_},
      .strictChangeDetection = strictChangeDetection_,
  };
}

void TDataSession::SetPrivateDir(std::string_view directory) {
  if (directory.empty()) {
    privateDir_ = TemporaryDirectory();
    return;
  }
  privateDir_ = ToEnginePath(directory);
  // Example: "tmp\work" becomes "tmp/work/", while "tmp/work/" keeps its single trailing slash.
  if (privateDir_.back() != '/') privateDir_ += '/';
}

void TDataSession::AddPassword(std::string_view password) {
  // Empty and already held texts return before the removed list is searched, so they never revive
  // a removed object.
  if (password.empty() || FindText(passwords_, password) != passwords_.end()) return;
  if (const auto removed = FindText(removedPasswords_, password); removed != removedPasswords_.end()) {
    passwords_.push_back(std::move(*removed));
    removedPasswords_.erase(removed);
    return;
  }
  passwords_.push_back(std::make_unique<TDataPassword>(engine_, password));
}

void TDataSession::RemovePassword(std::string_view password) {
  const auto held = FindText(passwords_, password);
  if (held == passwords_.end()) return;
  removedPasswords_.push_back(std::move(*held));
  passwords_.erase(held);
}

void TDataSession::RemoveAllPasswords() {
  // Moves every held password to the removed list in order; clear() then drops the emptied
  // pointers left behind.
  std::ranges::move(passwords_, std::back_inserter(removedPasswords_));
  passwords_.clear();
}

const TDataPassword* TDataSession::FindPasswordByText(std::string_view password) const {
  const auto held = FindText(passwords_, password);
  return held != passwords_.end() ? held->get() : nullptr;
}

TDataPassword* TDataSession::FindPasswordByCheckValue(const TMd5Digest& checkValue) {
  const auto held = std::ranges::find_if(passwords_, [&](const std::unique_ptr<TDataPassword>& password) {
    return password->MatchesCheckValue(checkValue);
  });
  return held != passwords_.end() ? held->get() : nullptr;
}

TDataDirectory& TDataSession::OpenDatabase(std::string_view database) {
  // "Memory" is found by its name in any letter case; a directory by its path, which Linux
  // compares exactly.
  const bool inMemory = TDataDirectory::IsMemoryDatabase(database);
  // The memory database has no path and is keyed by its name; a directory passes an empty name and
  // its path.
  const std::string path = inMemory ? std::string() : TDataDirectory::DirectoryPathOf(database);
  // The lambda builds a new directory for the list to own when the open needs a new entry.
  return databases_.Open(inMemory ? TDataDirectory::kMemoryDatabaseName : std::string_view(), path,
                         [&] { return std::make_unique<TDataDirectory>(*this, database); });
}

bool TDataSession::CloseDatabase(const TDataDirectory& directory) { return databases_.Close(&directory); }

bool TDataSession::AskForPassword() { return passwordEvent_ && passwordEvent_(*this); }

TDataPassword* TDataSession::FindOrAskPassword(const TMd5Digest& checkValue) {
  // Repeats until a held password matches or the event declines. A handler that answers true
  // without adding a fitting password leads to another round of the same search.
  for (;;) {
    if (TDataPassword* password = FindPasswordByCheckValue(checkValue)) return password;
    if (!AskForPassword()) return nullptr;
  }
}

}  // namespace kura
