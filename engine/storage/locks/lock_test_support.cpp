/*
 * Opens a test session's view of a data directory's lock file. One retry rule is copied into all
 * four lock-file locks, and the lock file is kura.lck inside the directory. The tables reported at
 * opening are the stems of the directory's ".dat" files. The same directory and rule can also be
 * written as a text command for a helper process.
 */
#include "engine/storage/locks/lock_test_support.h"

#include <filesystem>

namespace kura::lock_test {

std::vector<std::string> DataFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // The comparison is case-sensitive, so "T.DAT" is skipped. stem() drops the extension, so
    // "t.dat" gives "t".
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  return names;
}

TEngineLockSettings SettingsWith(const TLockRetryRule& rule) {
  return {.tableRead = rule, .tableWrite = rule, .tableTrans = rule, .directory = rule};
}

std::unique_ptr<TDataDirectoryLocks> OpenDirectoryLocks(storage_test::TFileServices& services,
                                                        const std::string& directory, const TLockRetryRule& rule) {
  auto locks = std::make_unique<TDataDirectoryLocks>(
      services.registry, services.errors, services.compression,
      TDataDirectoryLocks::TSetup{
          .databaseName = directory, .lockFilePath = directory + "/kura.lck", .settings = SettingsWith(rule)});
  // The lambda copies the directory string, so it never refers to the caller's argument, and each
  // call scans the directory again.
  locks->OpenLockFile([directory] { return DataFilesIn(directory); });
  return locks;
}

std::string OpenCommand(const std::string& directory, const TLockRetryRule& rule) {
  return "open " + directory + " " + std::to_string(rule.waitTime) + " " + std::to_string(rule.retryCount);
}

}  // namespace kura::lock_test
