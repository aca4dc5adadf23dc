/*
 * Tests TRecordLocks with two sessions on one table "t" in a temporary directory. Each session has
 * its own lock-file view, data-file view and TRecordLocks, and both share the process's file
 * services; a helper process acts as a third user. Each session's change check counts its calls
 * and returns a flag the test sets, which shows when the check runs. Refusals between sessions
 * show which bytes each lock covers. Errors are compared as engine codes taken from EngineCodeOf.
 */
#include "engine/storage/locks/record_locks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/locks/lock_test_support.h"

namespace kura {
namespace {

using lock_test::kPatientRetry;
using lock_test::kQuickRetry;
using storage_test::EngineCodeOf;
using storage_test::TFileServices;
using storage_test::THelperProcess;
using storage_test::TTempDirectory;

// One session's table "t": its lock-file slot, its data file and the data-file locks, with
// a change check that counts its calls and answers `changed`.
struct TTableSession {
  // directoryLocks is declared before tableLocks, so it already exists when FindOrAddTable is
  // called on it.
  TTableSession(TFileServices& services, const std::string& directory, const TLockRetryRule& rule)
      : directoryLocks(lock_test::OpenDirectoryLocks(services, directory, rule)),
        tableLocks(directoryLocks->FindOrAddTable("t")),
        dataFile(services.View(directory + "/t.dat")) {
    // TRecordLocks keeps a reference to settings, so a later change such as strictChangeDetection
    // applies at the next lock.
    settings.lock = rule;
    dataFile->Open();
    // checks and changed are read through this at every call, so a test can change the answer
    // between locks.
    records = std::make_unique<TRecordLocks>(*dataFile, directoryLocks->Regions(), settings, &tableLocks, [this] {
      ++checks;
      return changed;
    });
  }

  std::unique_ptr<TDataDirectoryLocks> directoryLocks;
  TDataTableLocks& tableLocks;
  std::unique_ptr<TEngineFile> dataFile;
  TSessionLockSettings settings;
  int checks = 0;
  bool changed = false;
  // Declared last, so it is destroyed first and releases its bytes while the data file and the
  // lock-file view still exist.
  std::unique_ptr<TRecordLocks> records;
};

class RecordLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file must exist before the sessions open, so that the lock file is opened with table "t"
    // present and the data file can be opened.
    std::ofstream(directory_.File("t.dat")) << "data";
    mine_ = Session();
    theirs_ = Session();
  }

  std::unique_ptr<TTableSession> Session(const TLockRetryRule& rule = kQuickRetry) {
    return std::make_unique<TTableSession>(services_, directory_.Path(), rule);
  }

  TTempDirectory directory_;
  TFileServices services_;
  std::unique_ptr<TTableSession> mine_;
  std::unique_ptr<TTableSession> theirs_;
};

TEST_F(RecordLocksTest, RecordZeroAndRecordsLockedTwiceAreRefused) {
  TRecordLocks& records = *mine_->records;
  EXPECT_EQ(EngineCodeOf([&] { records.LockRecord(0); }), kErrLockRecord);
  // One past the highest number accepted: record 200000000 is locked below.
  EXPECT_EQ(EngineCodeOf([&] { records.LockRecord(200000001); }), kErrLockRecord);
  // Returns false because the change check answered false.
  EXPECT_FALSE(records.LockRecord(5));
  EXPECT_TRUE(records.RecordLocked(5));
  EXPECT_EQ(EngineCodeOf([&] { records.LockRecord(5); }), kErrLockRecord);
  EXPECT_EQ(EngineCodeOf([&] { records.UnlockRecord(6); }), kErrUnlockTable);
  records.LockRecord(200000000);
  EXPECT_TRUE(records.RecordLocked(200000000));
}

TEST_F(RecordLocksTest, AnotherSessionsRecordLockRefusesTheRecordOnly) {
  mine_->records->LockRecord(5);
  // Only record 5 is refused to the other session; record 6 stays free.
  EXPECT_EQ(EngineCodeOf([&] { theirs_->records->LockRecord(5); }), kErrLockRecord);
  theirs_->records->LockRecord(6);
  mine_->records->UnlockRecord(5);
  theirs_->records->LockRecord(5);
  // Closing the table releases its record locks.
  theirs_->records.reset();
  // This works only because destroying theirs_ released record 6.
  mine_->records->LockRecord(6);
}

TEST_F(RecordLocksTest, UnlockInsideATransactionKeepsTheByteUntilItEnds) {
  TRecordLocks& records = *mine_->records;
  records.StartTransaction();
  records.LockRecord(5);
  records.UnlockRecord(5);
  EXPECT_FALSE(records.RecordLocked(5));
  // The record is unlocked for this session, but its deferred byte still refuses the other
  // session.
  EXPECT_EQ(EngineCodeOf([&] { theirs_->records->LockRecord(5); }), kErrLockRecord);
  // Editing the record again in the same transaction takes the held byte back.
  records.LockRecord(5);
  records.UnlockRecord(5);
  records.LockRecord(7);
  // Releases both the deferred record 5 and the held record 7.
  records.EndTransaction();
  EXPECT_FALSE(records.RecordLocked(7));
  theirs_->records->LockRecord(5);
  theirs_->records->LockRecord(7);
}

TEST_F(RecordLocksTest, RecordLockMakesTheChangeCheckUnderTheTableReadLock) {
  mine_->changed = true;
  // The check runs once, under a read lock that is released before LockRecord returns.
  EXPECT_TRUE(mine_->records->LockRecord(1));
  EXPECT_EQ(mine_->checks, 1);
  EXPECT_FALSE(mine_->tableLocks.ReadLocked());

  // A table lock already held made its check when it was taken.
  ASSERT_TRUE(mine_->tableLocks.ReadLock());
  // The read lock is already held, so no check is made and false is returned, although changed is
  // still true.
  EXPECT_FALSE(mine_->records->LockRecord(2));
  mine_->tableLocks.ReadUnlock();
  // With strict change detection the cursor holds the read lock and has checked.
  mine_->settings.strictChangeDetection = true;
  EXPECT_FALSE(mine_->records->LockRecord(3));
  EXPECT_EQ(mine_->checks, 1);
}

// While a record lock waits it lets go of the table read lock, so other users can write.
TEST_F(RecordLocksTest, WaitingRecordLockLetsWritersIn) {
  auto waiting = Session(kPatientRetry);
  auto writer = Session(kPatientRetry);
  writer->records->LockRecord(5);
  waiting->changed = true;
  // Runs on another thread and keeps retrying while the writer holds record 5.
  auto locking = std::async(std::launch::async, [&] { return waiting->records->LockRecord(5); });
  // This succeeds only because the waiting lock drops the table read lock between its attempts.
  ASSERT_TRUE(writer->tableLocks.WriteLock(true));
  writer->tableLocks.WriteUnlock(true);
  writer->records->UnlockRecord(5);
  // True because the change check answered true on at least one attempt.
  EXPECT_TRUE(locking.get());
  EXPECT_TRUE(waiting->records->RecordLocked(5));
}

TEST_F(RecordLocksTest, TableLockCoversEveryRecord) {
  TRecordLocks& records = *mine_->records;
  records.LockRecord(3);
  // A record lock held by this session blocks its own table lock.
  EXPECT_EQ(EngineCodeOf([&] { records.LockTable(); }), kErrLockTable);
  records.UnlockRecord(3);
  mine_->changed = true;
  EXPECT_TRUE(records.LockTable());
  EXPECT_TRUE(records.TableLocked());
  EXPECT_EQ(EngineCodeOf([&] { records.LockTable(); }), kErrLockTable);
  // The table range covers the record bytes, so the other session can take neither record 9 nor
  // the table.
  EXPECT_EQ(EngineCodeOf([&] { theirs_->records->LockRecord(9); }), kErrLockRecord);
  EXPECT_EQ(EngineCodeOf([&] { theirs_->records->LockTable(); }), kErrLockTable);
  // Under the table lock record locks are not needed.
  EXPECT_FALSE(records.LockRecord(9));
  records.UnlockRecord(9);

  records.StartTransaction();
  records.UnlockTable();
  // The unlock is only deferred: the range stays held, so the other session is still refused.
  EXPECT_FALSE(records.TableLocked());
  EXPECT_EQ(EngineCodeOf([&] { theirs_->records->LockRecord(9); }), kErrLockRecord);
  records.EndTransaction();
  theirs_->records->LockRecord(9);
  // After EndTransaction the table lock is gone, so unlocking it raises.
  EXPECT_EQ(EngineCodeOf([&] { records.UnlockTable(); }), kErrUnlockTable);
}

TEST_F(RecordLocksTest, SemaphoresOneToTenTwentyFour) {
  TRecordLocks& records = *mine_->records;
  // Out-of-range numbers give false rather than an error.
  for (const std::int32_t outside : {0, 1025, -1}) EXPECT_FALSE(records.LockSemaphore(outside)) << outside;
  EXPECT_TRUE(records.LockSemaphore(1));
  EXPECT_TRUE(records.LockSemaphore(1024));
  EXPECT_TRUE(records.SemaphoreLocked(1024));
  EXPECT_FALSE(theirs_->records->LockSemaphore(1));
  EXPECT_TRUE(records.UnlockSemaphore(1));
  EXPECT_FALSE(records.UnlockSemaphore(1));
  EXPECT_TRUE(theirs_->records->LockSemaphore(1));
  // Semaphores and records use different bytes.
  records.LockRecord(1);
  mine_->records.reset();
  EXPECT_TRUE(theirs_->records->LockSemaphore(1024));
}

TEST_F(RecordLocksTest, AnotherProcessHoldsRecordsAndSemaphores) {
  // The helper is a separate process, so its byte-range locks conflict with this process's locks.
  THelperProcess helper{KURA_TEST_HELPER};
  ASSERT_EQ(helper.Ask(lock_test::OpenCommand(directory_.Path(), kQuickRetry)), "ok 0");
  ASSERT_EQ(helper.Ask("data-open " + directory_.File("t.dat")), "ok");
  EXPECT_EQ(helper.Ask("record-lock 5"), "ok");
  EXPECT_EQ(helper.Ask("semaphore-lock 3"), "ok 1");
  EXPECT_EQ(EngineCodeOf([&] { mine_->records->LockRecord(5); }), kErrLockRecord);
  EXPECT_EQ(EngineCodeOf([&] { mine_->records->LockTable(); }), kErrLockTable);
  EXPECT_FALSE(mine_->records->LockSemaphore(3));
  mine_->records->LockRecord(6);
  // The helper's own record 5 blocks its table lock; after the unlock, mine_'s record 6 still
  // blocks it, and only once both are free does the lock succeed.
  EXPECT_EQ(helper.Ask("table-lock"), "error 10241");
  EXPECT_EQ(helper.Ask("record-unlock 5"), "ok");
  EXPECT_EQ(helper.Ask("table-lock"), "error 10241");
  mine_->records->UnlockRecord(6);
  EXPECT_EQ(helper.Ask("table-lock"), "ok");
}

}  // namespace
}  // namespace kura
