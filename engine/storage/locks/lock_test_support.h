#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/locks/data_directory_locks.h"
#include "engine/storage/locks/lock_retry.h"

namespace kura::lock_test {

// Fails a refused lock after a few quick attempts.
inline constexpr TLockRetryRule kQuickRetry{.waitTime = 1, .retryCount = 3};
// Waits long enough for another user to let go.
inline constexpr TLockRetryRule kPatientRetry{.waitTime = 5, .retryCount = 2000};

// The names of the ".dat" files in `directory`, without extension.
std::vector<std::string> DataFilesIn(const std::string& directory);

// Every lock of the lock file with `rule`.
TEngineLockSettings SettingsWith(const TLockRetryRule& rule);

// A session's lock-file view of `directory`, sharing `services` with the process's other
// sessions, opened with the tables present.
std::unique_ptr<TDataDirectoryLocks> OpenDirectoryLocks(storage_test::TFileServices& services,
                                                        const std::string& directory,
                                                        const TLockRetryRule& rule = kQuickRetry);

// The lock-file command for the lock test helper: "open <directory> <wait> <retries>".
std::string OpenCommand(const std::string& directory, const TLockRetryRule& rule);

}  // namespace kura::lock_test
