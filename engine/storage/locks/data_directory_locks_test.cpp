/*
 * Tests TDataDirectoryLocks against real lock files in a temporary directory. They cover the
 * list's byte layout (a little-endian version and length, then length-prefixed names), version
 * wrap-around, damaged lists and the slot limit. They also cover how directory, table, transaction
 * and commit locks conflict between sessions of one process, between processes driven through a
 * helper, and in a read-only directory. DataDirectoryLocksTest opens sessions with quick retries
 * and reads or writes the lock file's raw bytes.
 */
#include "engine/storage/locks/data_directory_locks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/locks/lock_scope.h"
#include "engine/storage/locks/lock_test_support.h"

namespace kura {
namespace {

using lock_test::kPatientRetry;
using lock_test::kQuickRetry;
using lock_test::OpenCommand;
using lock_test::OpenDirectoryLocks;
using storage_test::EngineCodeOf;
using storage_test::ReadAll;
using storage_test::TFileServices;
using storage_test::THelperProcess;
using storage_test::TTempDirectory;

using TBytes = std::vector<std::uint8_t>;

class DataDirectoryLocksTest : public ::testing::Test {
 protected:
  // A data file named for the table; the layout test expects such a table in the freshly created
  // list.
  void AddDataFile(const std::string& table) const { std::ofstream(directory_.File(table + ".dat")) << "data"; }

  std::unique_ptr<TDataDirectoryLocks> Session(const TLockRetryRule& rule = kQuickRetry) {
    return OpenDirectoryLocks(services_, directory_.Path(), rule);
  }

  TBytes LockFileBytes() {
    auto view = services_.View(directory_.File("kura.lck"));
    view->Open();
    return ReadAll(*view);
  }

  // Replaces the lock file with raw bytes before a session opens it, so a test can start from a
  // given or damaged list.
  void WriteLockFile(const TBytes& bytes) const {
    std::ofstream file(directory_.File("kura.lck"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  TTempDirectory directory_;
  TFileServices services_;
};

// The table entry of `name`: a length byte and the name.
TBytes Entry(const std::string& name) {
  // One length byte per entry, so Entry("alpha") is 6 bytes.
  TBytes entry(1 + name.size());
  entry[0] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), entry.begin() + 1);
  return entry;
}

TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes bytes;
  for (const TBytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

TEST_F(DataDirectoryLocksTest, LockFileBytesFollowTheLayout) {
  AddDataFile("alpha");
  auto session = Session();
  ASSERT_FALSE(session->LockingOff());
  // Version 1, length 4 + 6, the one table present.
  EXPECT_EQ(LockFileBytes(), Concat({{1, 0, 0, 0, 10, 0, 0, 0}, Entry("alpha")}));

  // Appending "Beta" gives slot 2 and version 2, with a length of 4 + 6 + 5 = 15.
  EXPECT_EQ(session->FindOrAddTable("Beta").Slot(), 2);
  EXPECT_EQ(LockFileBytes(), Concat({{2, 0, 0, 0, 15, 0, 0, 0}, Entry("alpha"), Entry("Beta")}));
  // Names are found without regard to case; finding rewrites nothing.
  EXPECT_EQ(session->FindOrAddTable("ALPHA").Slot(), 1);
  EXPECT_EQ(session->ListVersion(), 2u);
  EXPECT_EQ(LockFileBytes()[0], 2);
}

TEST_F(DataDirectoryLocksTest, ListVersionWrapsFromTheLargestToOne) {
  // Starts at version 0x7FFFFFFF; the length is 6, which is 4 plus the 2 bytes of Entry("t").
  // Adding "u" wraps the version to 1, and the length becomes 4 + 2 + 2 = 8.
  WriteLockFile(Concat({{0xFF, 0xFF, 0xFF, 0x7F, 6, 0, 0, 0}, Entry("t")}));
  auto session = Session();
  ASSERT_EQ(session->TableCount(), 1);
  EXPECT_EQ(session->FindOrAddTable("u").Slot(), 2);
  EXPECT_EQ(LockFileBytes(), Concat({{1, 0, 0, 0, 8, 0, 0, 0}, Entry("t"), Entry("u")}));
}

TEST_F(DataDirectoryLocksTest, UnreadableListTurnsLockingOff) {
  const std::vector<TBytes> damagedLists = {
      Concat({{1, 0, 0, 0, 6, 0, 0, 0}, {9, 'x'}}),          // an entry runs past the list
      Concat({{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {1, 'x'}}),  // the list runs past the file
      {1, 0, 0, 0, 3, 0, 0, 0},                              // a length below its own size
  };
  for (const TBytes& damaged : damagedLists) {
    // With locking off nothing is rewritten, so the damaged bytes must survive while the table
    // lives only in memory, in slot 1.
    WriteLockFile(damaged);
    auto session = Session();
    EXPECT_TRUE(session->LockingOff());
    // The read lock taken for the failed read was released.
    EXPECT_FALSE(session->DirectoryReadLocked());
    EXPECT_EQ(session->FindOrAddTable("t").Slot(), 1);
    EXPECT_EQ(LockFileBytes(), damaged);
  }
}

TEST_F(DataDirectoryLocksTest, The4096thTableGetsASlotAndThe4097thIsRefused) {
  TBytes entries;
  // Slots 1 to 4095 are filled up front, leaving exactly one free.
  for (int slot = 1; slot < 4096; ++slot) {
    std::string name = "t";
    name += std::to_string(slot);
    const TBytes entry = Entry(name);
    entries.insert(entries.end(), entry.begin(), entry.end());
  }
  // Only the two low bytes of the length are written; 4 plus 23463 entry bytes gives 23467, which
  // fits.
  const auto length = static_cast<std::uint32_t>(4 + entries.size());
  WriteLockFile(Concat({{7, 0, 0, 0, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), 0, 0},
                        entries}));
  auto session = Session();
  ASSERT_EQ(session->TableCount(), 4095);
  // "last" takes the final slot; finding an existing name still works once the list is full.
  EXPECT_EQ(session->FindOrAddTable("last").Slot(), 4096);
  EXPECT_EQ(session->FindOrAddTable("t17").Slot(), 17);
  try {
    session->FindOrAddTable("one too many");
    FAIL() << "no error";
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), kErrDatabaseFull);
    EXPECT_EQ(error.ContextDatabase(), directory_.Path());
  }
  // The refusal gave the directory write lock back.
  EXPECT_FALSE(session->DirectoryWriteLocked());
  // A fresh session can take the directory write lock, which shows on the file that the refusal
  // really released it.
  EXPECT_TRUE(Session()->DirectoryWriteLock());
}

// Two sessions of one process conflict exactly as two processes do.
TEST_F(DataDirectoryLocksTest, SessionsOfOneProcessConflictLikeProcesses) {
  auto first = Session();
  auto second = Session();
  // Each session sees the other's additions through the refresh inside FindOrAddTable.
  EXPECT_EQ(first->FindOrAddTable("t1").Slot(), 1);
  EXPECT_EQ(second->FindOrAddTable("t2").Slot(), 2);
  EXPECT_EQ(first->FindOrAddTable("t2").Slot(), 2);

  // Directory: readers share, a writer excludes both ways.
  EXPECT_TRUE(first->DirectoryReadLock());
  EXPECT_TRUE(second->DirectoryReadLock());
  second->DirectoryReadUnlock();
  // With first's read byte still held, second cannot take the directory write lock that
  // FindOrAddTable needs.
  EXPECT_EQ(EngineCodeOf([&] { second->FindOrAddTable("t3"); }), kErrWriteLockDatabase);
  first->DirectoryReadUnlock();
  EXPECT_TRUE(first->DirectoryWriteLock());
  EXPECT_EQ(EngineCodeOf([&] { second->DirectoryReadLock(); }), kErrReadLockDatabase);
  first->DirectoryWriteUnlock();

  // Table: a reader keeps the other session's writer out and the writer keeps readers out.
  TDataTableLocks& mine = first->FindOrAddTable("t1");
  TDataTableLocks& theirs = second->FindOrAddTable("t1");
  // mine and theirs are the same slot, "t1", seen from two sessions.
  EXPECT_TRUE(mine.ReadLock());
  try {
    theirs.WriteLock(false);
    FAIL() << "no error";
  } catch (const EKuraEngineError& error) {
    EXPECT_EQ(error.EngineCode(), kErrWriteLockTable);
    EXPECT_EQ(error.ContextTable(), "t1");
  }
  mine.ReadUnlock();
  EXPECT_TRUE(theirs.WriteLock(false));
  EXPECT_EQ(EngineCodeOf([&] { mine.ReadLock(); }), kErrReadLockTable);
  // Closing releases what a session holds.
  second->CloseLockFile();
  EXPECT_TRUE(mine.ReadLock());
}

TEST_F(DataDirectoryLocksTest, ReadLockIsTakenOnlyWhenTheTableHoldsNoLock) {
  auto session = Session();
  TDataTableLocks& table = session->FindOrAddTable("t");
  EXPECT_TRUE(table.ReadLock());
  // The held read byte is nonzero, and 0 means none is held.
  EXPECT_GE(table.ReadByte(), 1);
  EXPECT_FALSE(table.ReadLock());
  table.ReadUnlock();
  EXPECT_EQ(table.ReadByte(), 0);

  // A lock the table already holds gives false rather than an error; ReadLock also gives false
  // while a write or transaction lock is held.
  EXPECT_TRUE(table.WriteLock(true));
  EXPECT_FALSE(table.WriteLock(true));
  EXPECT_FALSE(table.ReadLock());
  EXPECT_EQ(table.HeldLocks(), TDataTableLocks::kWriteLock);
  table.WriteUnlock(true);

  // A transaction lock alone also makes ReadLock give false.
  table.TransLock();
  EXPECT_FALSE(table.ReadLock());
  table.TransUnlock();
  EXPECT_EQ(table.HeldLocks(), 0);
}

// A transaction byte held by one session makes another session's write lock fail with
// 10227 after its retries; a write lock whose region fails gives its transaction byte back.
TEST_F(DataDirectoryLocksTest, TransactionByteHoldsOffOtherWriters) {
  auto transaction = Session();
  auto writer = Session();
  auto reader = Session();
  TDataTableLocks& inTransaction = transaction->FindOrAddTable("t");
  TDataTableLocks& writing = writer->FindOrAddTable("t");
  TDataTableLocks& reading = reader->FindOrAddTable("t");

  transaction->LockAllTransactions();
  EXPECT_TRUE(inTransaction.TransLocked());
  // A table added after LockAllTransactions counts as transaction-locked too.
  EXPECT_TRUE(transaction->FindOrAddTable("added later").TransLocked());
  EXPECT_EQ(EngineCodeOf([&] { writing.WriteLock(true); }), kErrWriteLockTable);
  // Without the transaction byte only the region counts.
  EXPECT_TRUE(writing.WriteLock(false));
  writing.WriteUnlock(false);
  // The session in the transaction writes without its (already held) byte.
  EXPECT_TRUE(inTransaction.WriteLock(true));
  inTransaction.WriteUnlock(true);
  transaction->UnlockAllTransactions();
  EXPECT_FALSE(inTransaction.TransLocked());

  EXPECT_TRUE(reading.ReadLock());
  // The refused write lock leaves the writer holding nothing, its transaction byte included.
  EXPECT_EQ(EngineCodeOf([&] { writing.WriteLock(true); }), kErrWriteLockTable);
  EXPECT_EQ(writing.HeldLocks(), 0);
  // The transaction byte is free again, so the session can take and release it.
  inTransaction.TransLock();
  inTransaction.TransUnlock();
}

TEST_F(DataDirectoryLocksTest, CommitLockWaitsForEveryReaderOfEveryTable) {
  auto committer = Session();
  auto reader = Session();
  TDataTableLocks& reading = reader->FindOrAddTable("second");
  committer->FindOrAddTable("first");
  EXPECT_TRUE(reading.ReadLock());
  // The reader's byte lies in the region of table "second", so a lock over every table region is
  // refused.
  EXPECT_EQ(EngineCodeOf([&] { committer->WriteLockAllTables(); }), kErrTransactionLock);
  reading.ReadUnlock();
  committer->WriteLockAllTables();
  // While the committer holds every region, new reads fail.
  EXPECT_EQ(EngineCodeOf([&] { reading.ReadLock(); }), kErrReadLockTable);
  committer->WriteUnlockAllTables();
  EXPECT_TRUE(reading.ReadLock());
}

TEST_F(DataDirectoryLocksTest, ScopesReleaseOnEveryPath) {
  auto session = Session();
  auto other = Session();
  TDataTableLocks& table = session->FindOrAddTable("t");
  TDataTableLocks& theirs = other->FindOrAddTable("t");
  // Both scopes are unwound by their destructors when the exception leaves the block.
  EXPECT_THROW(
      {
        TLockScope write = TableWriteLockScope(table, true);
        TLockScope directory = DirectoryWriteLockScope(*session);
        throw std::runtime_error("failure while locked");
      },
      std::runtime_error);
  EXPECT_EQ(table.HeldLocks(), 0);
  EXPECT_FALSE(session->DirectoryWriteLocked());
  // The other session can now take the region, which confirms the release reached the file.
  EXPECT_TRUE(theirs.WriteLock(true));
  theirs.WriteUnlock(true);

  // A scope leaves alone a lock that was already held.
  EXPECT_TRUE(table.ReadLock());
  { TLockScope nested = TableReadLockScope(table); EXPECT_FALSE(nested.Holds()); }
  EXPECT_TRUE(table.ReadLocked());
}

TEST_F(DataDirectoryLocksTest, MemoryDatabaseKeepsItsLockFileInMemory) {
  auto open = [this] {
    auto locks = std::make_unique<TDataDirectoryLocks>(
        services_.registry, services_.errors, services_.compression,
        TDataDirectoryLocks::TSetup{.databaseName = "Memory", .lockFilePath = "kura.lck", .inMemory = true,
                                    .settings = lock_test::SettingsWith(kQuickRetry)});
    locks->OpenLockFile([] { return std::vector<std::string>{"kept"}; });
    return locks;
  };
  auto first = open();
  auto second = open();
  EXPECT_FALSE(first->LockingOff());
  // The second session finds the name listed by the first session's newly created file, regardless
  // of case.
  EXPECT_EQ(second->FindOrAddTable("KEPT").Slot(), 1);
  EXPECT_TRUE(first->FindOrAddTable("kept").WriteLock(false));
  // In-memory sessions still conflict over the same ranges.
  EXPECT_EQ(EngineCodeOf([&] { second->FindOrAddTable("kept").ReadLock(); }), kErrReadLockTable);
  EXPECT_TRUE(services_.registry.FileExists("kura.lck", true));
  // kura.lck exists in the registry, but no lock file was written into the temporary directory.
  EXPECT_FALSE(services_.registry.FileExists(directory_.File("kura.lck"), false));
}

// Two processes share a lock file: each adds a table and both see both, in the same slots.
TEST_F(DataDirectoryLocksTest, ProcessesShareTheTableList) {
  THelperProcess first{KURA_TEST_HELPER};
  THelperProcess second{KURA_TEST_HELPER};
  ASSERT_EQ(first.Ask(OpenCommand(directory_.Path(), kQuickRetry)), "ok 0");
  ASSERT_EQ(second.Ask(OpenCommand(directory_.Path(), kQuickRetry)), "ok 0");
  EXPECT_EQ(first.Ask("list"), "ok 1");
  EXPECT_EQ(first.Ask("add orders"), "ok 1");
  EXPECT_EQ(second.Ask("add items"), "ok 2");
  // "ORDERS" finds slot 1 regardless of case, although another process added it.
  EXPECT_EQ(second.Ask("add ORDERS"), "ok 1");
  EXPECT_EQ(first.Ask("list"), "ok 3 orders items");
  // A session of this process agrees on the slots.
  EXPECT_EQ(Session()->FindOrAddTable("items").Slot(), 2);
  // The length is 17, which is 4 + 7 + 6.
  EXPECT_EQ(LockFileBytes(), Concat({{3, 0, 0, 0, 17, 0, 0, 0}, Entry("orders"), Entry("items")}));
}

// Two readers hold two bytes of a table region side by side; a writer fails after its
// retries until both are gone, and a reader arriving while the writer holds the region
// waits for it.
TEST_F(DataDirectoryLocksTest, ReadersAndWritersOfOtherProcessesWaitForEachOther) {
  THelperProcess firstReader{KURA_TEST_HELPER};
  THelperProcess secondReader{KURA_TEST_HELPER};
  ASSERT_EQ(firstReader.Ask(OpenCommand(directory_.Path(), kQuickRetry)), "ok 0");
  ASSERT_EQ(secondReader.Ask(OpenCommand(directory_.Path(), kPatientRetry)), "ok 0");
  auto writer = Session();
  TDataTableLocks& table = writer->FindOrAddTable("t");

  const std::string firstRead = firstReader.Ask("read-lock t");
  const std::string secondRead = secondReader.Ask("read-lock t");
  ASSERT_EQ(firstRead.substr(0, 5), "ok 1 ");
  ASSERT_EQ(secondRead.substr(0, 5), "ok 1 ");
  // The two readers hold different bytes of the same table region.
  EXPECT_NE(firstRead, secondRead);
  EXPECT_EQ(EngineCodeOf([&] { table.WriteLock(true); }), kErrWriteLockTable);
  EXPECT_EQ(firstReader.Ask("read-unlock t"), "ok");
  // One remaining reader is enough to keep the writer out.
  EXPECT_EQ(EngineCodeOf([&] { table.WriteLock(true); }), kErrWriteLockTable);
  EXPECT_EQ(secondReader.Ask("read-unlock t"), "ok");
  ASSERT_TRUE(table.WriteLock(true));

  // The reader with quick retries gives up while the writer holds the region.
  EXPECT_EQ(firstReader.Ask("read-lock t"), "error 10225");
  // The second reader uses kPatientRetry, so its retries outlast the sleep and succeed once the
  // region is freed.
  auto waitingReader = std::async(std::launch::async, [&] { return secondReader.Ask("read-lock t"); });
  // Give the reader time to arrive while the region is held (it passes either way).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  table.WriteUnlock(true);
  EXPECT_EQ(waitingReader.get().substr(0, 5), "ok 1 ");
}

// Root may write anywhere, so the helper gives up root before it opens the directory.
class ReadOnlyDirectoryTest : public ::testing::Test {
 protected:
  ReadOnlyDirectoryTest() : directory_(::geteuid() == 0 ? "/tmp" : "") {}
  // Restores the directory's permissions so it can be cleaned up.
  ~ReadOnlyDirectoryTest() override { ::chmod(directory_.Path().c_str(), 0755); }

  std::string OpenAsUser() {
    EXPECT_EQ(helper_.Ask("drop-root"), "ok");
    return helper_.Ask(OpenCommand(directory_.Path(), kQuickRetry));
  }

  TTempDirectory directory_;
  THelperProcess helper_{KURA_TEST_HELPER};
};

TEST_F(ReadOnlyDirectoryTest, LockFileThatCannotBeCreatedTurnsLockingOff) {
  std::ofstream(directory_.File("t.dat")) << "data";
  // The directory is made unwritable, so no lock file can be created.
  ASSERT_EQ(::chmod(directory_.Path().c_str(), 0555), 0);
  EXPECT_EQ(OpenAsUser(), "ok 1");
  // Every lock succeeds without a file, also against a second user of the process.
  EXPECT_EQ(helper_.Ask("add t"), "ok 1");
  EXPECT_EQ(helper_.Ask("write-lock t 1"), "ok 1");
  EXPECT_EQ(helper_.Ask("all-trans-lock"), "ok");
  EXPECT_EQ(helper_.Ask("dir-write-lock"), "ok 1");
  EXPECT_EQ(helper_.Ask("add u"), "ok 2");
  // No lock file was created at any point.
  EXPECT_FALSE(std::ifstream(directory_.File("kura.lck")).good());
}

TEST_F(ReadOnlyDirectoryTest, ReadOnlyLockFileTurnsLockingOffButIsRead) {
  {
    TFileServices services;
    auto creator = OpenDirectoryLocks(services, directory_.Path());
    creator->FindOrAddTable("orders");
  }
  // Only the lock file stays read-only; the directory is writable again, so only the file's
  // attribute turns locking off.
  ASSERT_EQ(::chmod(directory_.File("kura.lck").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(directory_.Path().c_str(), 0755), 0);
  EXPECT_EQ(OpenAsUser(), "ok 1");
  // The list is read although locking is off.
  EXPECT_EQ(helper_.Ask("list"), "ok 2 orders");
  EXPECT_EQ(helper_.Ask("write-lock orders 1"), "ok 1");
}

}  // namespace
}  // namespace kura
