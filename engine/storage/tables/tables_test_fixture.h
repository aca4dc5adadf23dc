#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"
#include "engine/storage/tables/tables_test_support.h"

namespace kura::table_test {

// Fails a refused lock after a few quick attempts.
inline constexpr TLockRetryRule kQuickRetry{.waitTime = 1, .retryCount = 3};

// An engine whose locks give up quickly, with one session that has a fresh directory open.
class TablesTest : public ::testing::Test {
 protected:
  TDataSession& NewSession() {
    // The engine takes settings only before its first session activates it.
    if (!engine_.Active()) UseLockRetries(engine_, kQuickRetry);
    TDataSession& session = *engine_.CreateSession("test");
    session.SetLockRetryCount(static_cast<std::uint8_t>(kQuickRetry.retryCount));
    session.SetLockWaitTime(static_cast<std::uint16_t>(kQuickRetry.waitTime));
    return session;
  }
  TDataDirectory& OpenDirectory(TDataSession& session) { return session.OpenDatabase(directory_.Path()); }
  bool OnDisk(const std::string& file) const { return std::filesystem::exists(directory_.File(file)); }
  std::uintmax_t SizeOnDisk(const std::string& file) const { return std::filesystem::file_size(directory_.File(file)); }

  storage_test::TTempDirectory directory_;
  TDataEngine engine_;
  TDataSession& session_ = NewSession();
  TDataDirectory& database_ = OpenDirectory(session_);
};

}  // namespace kura::table_test
