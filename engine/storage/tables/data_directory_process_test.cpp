// Two processes on one database directory: this test process and the tables test helper.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;
using storage_test::THelperProcess;
using storage_test::TTempDirectory;
using table_test::AppendRecord;
using table_test::CreateSampleTable;

// The helper's locks: quick, or patient enough to outwait this process.
const std::string kQuickRetries = "retries 1 3";
const std::string kPatientRetries = "retries 5 2000";

class DirectoryProcessTest : public table_test::TablesTest {
 protected:
  // The helper with `retries`, the test's directory open and `table` open shared.
  void StartHelper(const std::string& retries, const std::string& table) {
    // The order matters: the retries are set before the database opens, and each table command
    // needs the database already open. The "ok 0" reply is what a database with working locks
    // answers, unlike the "ok 1" of the read-only test.
    ASSERT_EQ(helper_.Ask(retries), "ok");
    ASSERT_EQ(helper_.Ask("open-db " + directory_.Path()), "ok 0");
    ASSERT_EQ(helper_.Ask("open " + table + " shared"), "ok 0");
  }

  THelperProcess helper_{KURA_TEST_HELPER};
};

TEST_F(DirectoryProcessTest, ProcessesShareSlotsReadSideBySideAndSeeEachOthersChanges) {
  CreateSampleTable(database_, "First", false);
  CreateSampleTable(database_, "Second", false);
  TDataTable& second = database_.OpenTable("Second", false);
  StartHelper(kPatientRetries, "First");
  ASSERT_EQ(helper_.Ask("open Second shared"), "ok 0");
  // The helper added First to the list after this process had read it.
  EXPECT_EQ(helper_.Ask("slot Second"), "ok " + std::to_string(second.Locks()->Slot()));
  // This open makes the process read the lock file's list again and find the helper's entry, so
  // both processes report the same slot for First and the same list version.
  TDataTable& first = database_.OpenTable("First", false);
  EXPECT_EQ(helper_.Ask("slot First"), "ok " + std::to_string(first.Locks()->Slot()));
  EXPECT_EQ(helper_.Ask("list-version"), "ok " + std::to_string(database_.Locks().ListVersion()));

  // Readers side by side; a writer waits until every reader has left.
  EXPECT_EQ(helper_.Ask("begin-read First"), "ok 0");
  // False here and true after the helper's append further down: BeginRead reports whether the
  // table changed since this process's last lock. The helper's read lock does not keep out a
  // second reader.
  EXPECT_FALSE(first.BeginRead());
  first.EndRead();
  // This writer does not wait for the helper to end its read; it fails with the write-lock error.
  EXPECT_EQ(EngineCodeOf([&] { first.BeginWrite(); }), kErrWriteLockTable);
  EXPECT_EQ(helper_.Ask("end-read First"), "ok");
  EXPECT_FALSE(first.BeginRead());
  // Asked on another thread, because the helper answers only once its writer has the lock, and
  // that needs this process's EndRead. The patient retries let the helper outwait the sleep.
  auto waitingWriter = std::async(std::launch::async, [&] { return helper_.Ask("begin-write First"); });
  // Give the writer time to arrive while this process reads (it passes either way).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  first.EndRead();
  EXPECT_EQ(waitingWriter.get(), "ok 0");
  EXPECT_EQ(EngineCodeOf([&] { first.BeginRead(); }), kErrReadLockTable);
  EXPECT_EQ(helper_.Ask("end-write First"), "ok 0");

  // A change of one process moves the other's view at its next lock.
  AppendRecord(first, 7);
  // The helper's first lock after this process's append reports the change with 1, and it then
  // sees the one record.
  EXPECT_EQ(helper_.Ask("begin-read First"), "ok 1");
  EXPECT_EQ(helper_.Ask("records First"), "ok 1");
  EXPECT_EQ(helper_.Ask("end-read First"), "ok");
  // "ok 2" is the position the helper's record gets, the one CountInSlot reads the value 8 back
  // from.
  EXPECT_EQ(helper_.Ask("append First 8"), "ok 2");
  EXPECT_TRUE(first.BeginRead());
  EXPECT_EQ(first.Header().recordCount, 2u);
  EXPECT_EQ(table_test::CountInSlot(first, 2), 8);
  first.EndRead();
  database_.CloseTable(first);
  database_.CloseTable(second);
}

TEST_F(DirectoryProcessTest, TransactionOfAnotherProcessMakesWritersGiveUp) {
  CreateSampleTable(database_, "Ledger", false);
  TDataTable& table = database_.OpenTable("Ledger", false);
  StartHelper(kQuickRetries, "Ledger");
  // The helper's transaction holds the transaction byte, and its own append stays uncommitted.
  ASSERT_EQ(helper_.Ask("start-transaction"), "ok");
  ASSERT_EQ(helper_.Ask("append Ledger 1"), "ok 1");
  // Until the helper commits, this process cannot get the write lock and gives up. After the
  // commit, its append lands as record 2, after the helper's committed record.
  EXPECT_EQ(EngineCodeOf([&] { AppendRecord(table, 2); }), kErrWriteLockTable);
  EXPECT_EQ(helper_.Ask("commit"), "ok");
  EXPECT_EQ(AppendRecord(table, 2), 2u);
  EXPECT_EQ(table.Header().recordCount, 2u);
  database_.CloseTable(table);
}

TEST_F(DirectoryProcessTest, TableInUseByAnotherProcessCannotBeDeletedOrTakenExclusively) {
  CreateSampleTable(database_, "Busy");
  StartHelper(kQuickRetries, "Busy");
  // The helper keeps the files open in another process, so the exclusive open that delete, rename
  // and exclusive use need fails. All three are refused with access denied and the files stay.
  EXPECT_EQ(EngineCodeOf([&] { database_.DeleteTable("Busy"); }), kErrAccessDenied);
  EXPECT_EQ(EngineCodeOf([&] { database_.RenameTable("Busy", "Other"); }), kErrAccessDenied);
  EXPECT_EQ(EngineCodeOf([&] { database_.OpenTable("Busy", true); }), kErrAccessDenied);
  EXPECT_TRUE(OnDisk("Busy.dat"));
  EXPECT_TRUE(OnDisk("Busy.blb"));
  EXPECT_EQ(helper_.Ask("close Busy"), "ok");
  database_.DeleteTable("Busy");
  EXPECT_FALSE(OnDisk("Busy.dat"));
}

// Root may write anywhere, so the helper gives up root before it opens the directory.
class ReadOnlyDatabaseTest : public ::testing::Test {
 protected:
  ReadOnlyDatabaseTest() : directory_(::geteuid() == 0 ? "/tmp" : "") {}
  ~ReadOnlyDatabaseTest() override { ::chmod(directory_.Path().c_str(), 0755); }

  TTempDirectory directory_;
  THelperProcess helper_{KURA_TEST_HELPER};
};

TEST_F(ReadOnlyDatabaseTest, DatabaseWithoutLockFileIsReadableAndRefusesChanges) {
  {
    // This scope ends the engine, and with it the directory and its lock file, before the lock
    // file is removed.
    TDataEngine engine;
    TDataDirectory& database = engine.CreateSession("owner")->OpenDatabase(directory_.Path());
    CreateSampleTable(database, "Catalog");
    TDataTable& table = database.OpenTable("Catalog", true);
    AppendRecord(table, 3);
    database.CloseTable(table);
  }
  // With the lock file gone and the directory set to 0555, the helper cannot create a new lock
  // file. Locking goes off, so the database opens read-only.
  ASSERT_EQ(::unlink((directory_.Path() + "/kura.lck").c_str()), 0);
  ASSERT_EQ(::chmod(directory_.Path().c_str(), 0555), 0);
  ASSERT_EQ(helper_.Ask("drop-root"), "ok");
  ASSERT_EQ(helper_.Ask(kQuickRetries), "ok");
  // Here "ok 1", as against "ok 0" elsewhere, is the helper's answer for a database opened with
  // locking off.
  EXPECT_EQ(helper_.Ask("open-db " + directory_.Path()), "ok 1");
  EXPECT_EQ(helper_.Ask("open Catalog shared"), "ok 1");
  EXPECT_EQ(helper_.Ask("begin-read Catalog"), "ok 0");
  EXPECT_EQ(helper_.Ask("records Catalog"), "ok 1");
  EXPECT_EQ(helper_.Ask("end-read Catalog"), "ok");
  // Reading works as before, but every change is refused with 11013: a write lock, an append, a
  // new table.
  EXPECT_EQ(helper_.Ask("begin-write Catalog"), "error 11013");
  EXPECT_EQ(helper_.Ask("append Catalog 4"), "error 11013");
  EXPECT_EQ(helper_.Ask("create Other"), "error 11013");
  EXPECT_EQ(helper_.Ask("close Catalog"), "ok");
  // Close is allowed, but deleting the now unused table is still refused because locking is off.
  EXPECT_EQ(helper_.Ask("delete Catalog"), "error 11013");
}

}  // namespace
}  // namespace kura
