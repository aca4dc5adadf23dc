/*
 * Tests TDataDirectory within one process. A session shares one directory object for equal paths
 * and one in-memory database for the name in any letter case. Delete, rename, backup renames,
 * listing and unique names act on the table files. A second session on the same directory shows
 * how a transaction works: it defers writing until commit, holds off other writers, lets readers
 * see the earlier state and be able to hold off the commit, and keeps released record locks until
 * it ends. Other tests fill the lock file's table list to its limit and close a directory while a
 * transaction runs.
 */
#include "engine/storage/tables/data_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/locks/lock_file_list.h"
#include "engine/storage/tables/tables_test_fixture.h"
#include "platform/dataset/database_error.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;
using table_test::AppendRecord;
using table_test::CreateSampleTable;
using table_test::SampleDefinition;

using DataDirectoryTest = table_test::TablesTest;

TEST_F(DataDirectoryTest, SessionSharesADatabaseByItsPathAndMemoryByName) {
  const std::string path = directory_.Path();
  // A trailing slash or a "./" part reaches the same object, and each open counts a use. With the
  // fixture's own open, that makes 3.
  EXPECT_EQ(&session_.OpenDatabase(path + "/"), &database_);
  EXPECT_EQ(&session_.OpenDatabase(path + "/./"), &database_);
  EXPECT_EQ(session_.Databases().UseCount(&database_), 3u);
  EXPECT_EQ(database_.DirectoryPath(), path + "/");
  TDataDirectory& memory = session_.OpenDatabase("memory");
  EXPECT_EQ(&session_.OpenDatabase("MEMORY"), &memory);
  EXPECT_EQ(memory.DirectoryPath(), "Memory/");

  // Each of the two uses closes with true, leaving only the fixture's database. A third close
  // finds nothing and returns false.
  EXPECT_TRUE(session_.CloseDatabase(memory));
  EXPECT_TRUE(session_.CloseDatabase(memory));
  EXPECT_EQ(session_.Databases().Count(), 1u);
  EXPECT_FALSE(session_.CloseDatabase(memory));

  // A directory that does not exist is refused with kErrTableNotFound and leaves no entry in the
  // session.
  EXPECT_EQ(EngineCodeOf([&] { session_.OpenDatabase(directory_.File("missing")); }), kErrTableNotFound);
  EXPECT_EQ(session_.Databases().Count(), 1u);
}

TEST_F(DataDirectoryTest, DeleteRemovesEveryFileUnlessTheTableIsInUse) {
  CreateSampleTable(database_, "Gone");
  TDataTable& user = database_.OpenTable("Gone", false);
  EXPECT_EQ(EngineCodeOf([&] { database_.DeleteTable("Gone"); }), kErrAccessDenied);
  database_.CloseTable(user);

  // A table kept open without users is closed first.
  database_.SetKeepTablesOpen(true);
  // With KeepTablesOpen, the last CloseTable leaves the table open with no user. DeleteTable,
  // given the name in another case, closes it before it deletes the files.
  database_.CloseTable(database_.OpenTable("Gone", false));
  ASSERT_NE(database_.FindOpenTable("Gone"), nullptr);
  database_.DeleteTable("GONE");
  EXPECT_EQ(database_.FindOpenTable("Gone"), nullptr);
  EXPECT_FALSE(OnDisk("Gone.dat"));
  EXPECT_FALSE(OnDisk("Gone.blb"));
  // A second delete finds no data file and reports the table as missing.
  EXPECT_EQ(EngineCodeOf([&] { database_.DeleteTable("Gone"); }), kErrTableNotFound);
}

TEST_F(DataDirectoryTest, RenameMovesEveryFileAndRefusesAnExistingName) {
  CreateSampleTable(database_, "Old");
  CreateSampleTable(database_, "Taken", false);
  // Names compare without regard to case, so TAKEN collides with Taken, and the refused rename
  // moves no file.
  EXPECT_EQ(EngineCodeOf([&] { database_.RenameTable("Old", "TAKEN"); }), kErrTableExists);
  EXPECT_TRUE(OnDisk("Old.dat"));

  database_.RenameTable("Old", "New");
  EXPECT_FALSE(OnDisk("Old.dat"));
  EXPECT_TRUE(OnDisk("New.dat"));
  EXPECT_TRUE(OnDisk("New.blb"));
  // Another spelling of its own name is no conflict.
  database_.RenameTable("new", "NEW");
  EXPECT_EQ(database_.ListTables(), (std::vector<std::string>{"NEW", "Taken"}));
  // Opened with header checks, the renamed files still hold the sample table's four fields.
  TDataTable& table = database_.OpenTable("new", false, false, true);
  EXPECT_EQ(table.Header().fieldCount, 4);
  database_.CloseTable(table);
}

TEST_F(DataDirectoryTest, RenameToBackupReplacesAnOlderBackup) {
  CreateSampleTable(database_, "Orders");
  database_.RenameToBackup("Orders", "Orders");
  EXPECT_TRUE(OnDisk("Orders.dbk"));
  EXPECT_TRUE(OnDisk("Orders.bbk"));
  EXPECT_FALSE(OnDisk("Orders.dat"));

  // This copy has no BLOB file. Replacing the backup deletes the whole older backup, so no .bbk is
  // left and the .dbk has the new data file's size.
  CreateSampleTable(database_, "Orders", false);
  const std::uintmax_t newSize = SizeOnDisk("Orders.dat");
  database_.RenameToBackup("Orders", "Orders");
  EXPECT_EQ(SizeOnDisk("Orders.dbk"), newSize);
  // The older backup's BLOB file went with it.
  EXPECT_FALSE(OnDisk("Orders.bbk"));
  EXPECT_TRUE(database_.ListTables().empty());
}

TEST_F(DataDirectoryTest, ExistenceListAndUniqueNames) {
  CreateSampleTable(database_, "beta");
  CreateSampleTable(database_, "Alpha");
  // A file that is no table's data file is neither listed nor found by TableExists.
  std::ofstream(directory_.File("notes.txt")) << "not a table";
  EXPECT_EQ(database_.ListTables(), (std::vector<std::string>{"Alpha", "beta"}));
  EXPECT_TRUE(database_.TableExists("ALPHA"));
  EXPECT_FALSE(database_.TableExists("notes"));

  // The first free name ends in counter 0. Once a table of that name exists, the next name keeps
  // the same thread digits and ends in 1.
  const std::string unique = database_.UniqueTableName();
  EXPECT_FALSE(database_.TableExists(unique));
  EXPECT_EQ(unique.back(), '0');
  CreateSampleTable(database_, unique);
  const std::string next = database_.UniqueTableName();
  EXPECT_EQ(next.substr(0, next.size() - 1), unique.substr(0, unique.size() - 1));
  EXPECT_EQ(next.back(), '1');
}

TEST_F(DataDirectoryTest, TransactionWritesAtCommitAndHoldsOffOtherWriters) {
  CreateSampleTable(database_, "Ledger", false);
  TDataTable& table = database_.OpenTable("Ledger", false);
  TDataTable& other = OpenDirectory(NewSession()).OpenTable("Ledger", false);
  const std::uintmax_t emptySize = SizeOnDisk("Ledger.dat");

  database_.StartTransaction();
  EXPECT_TRUE(table.InTransaction());
  EXPECT_THROW(database_.StartTransaction(), platform::EDatabaseError);
  AppendRecord(table, 1);
  // The append is held until commit, so the data file keeps its size.
  EXPECT_EQ(SizeOnDisk("Ledger.dat"), emptySize);
  // Another session's write waits for the transaction byte and gives up.
  EXPECT_EQ(EngineCodeOf([&] { other.BeginWrite(); }), kErrWriteLockTable);
  // Readers still read the state before the transaction.
  EXPECT_FALSE(other.BeginRead());
  EXPECT_EQ(other.Header().recordCount, 0u);
  // A reader holds off the commit.
  EXPECT_EQ(EngineCodeOf([&] { database_.Commit(false); }), kErrTransactionLock);
  other.EndRead();

  database_.Commit(false);
  EXPECT_FALSE(database_.InTransaction());
  EXPECT_FALSE(table.InTransaction());
  EXPECT_GT(SizeOnDisk("Ledger.dat"), emptySize);
  // The other session's write lock now goes through, and its header shows the committed record.
  EXPECT_TRUE(other.BeginWrite());
  EXPECT_EQ(other.Header().recordCount, 1u);
  other.EndWrite();
  database_.CloseTable(table);
}

TEST_F(DataDirectoryTest, RollbackDropsTheChangesAndReleasesDeferredLocks) {
  CreateSampleTable(database_, "Draft", false);
  TDataTable& table = database_.OpenTable("Draft", false);
  AppendRecord(table, 1);
  TDataTable& other = OpenDirectory(NewSession()).OpenTable("Draft", false);

  database_.StartTransaction();
  AppendRecord(table, 2);
  table.LockRecord(1);
  table.UnlockRecord(1);
  // Unlocked inside the transaction, the record stays locked until it ends.
  EXPECT_EQ(EngineCodeOf([&] { other.LockRecord(1); }), kErrLockRecord);
  database_.Rollback();
  EXPECT_FALSE(table.InTransaction());
  // Rollback drops record 2 and restores nextSlot to its value before the transaction, so the next
  // append takes position 2 again.
  EXPECT_EQ(table.Header().recordCount, 1u);
  EXPECT_EQ(table.Header().nextSlot, 2u);
  EXPECT_FALSE(other.LockRecord(1));
  other.UnlockRecord(1);
  EXPECT_EQ(AppendRecord(table, 3), 2u);
  database_.CloseTable(table);
}

TEST_F(DataDirectoryTest, RestrictedTransactionCoversOnlyTheNamedTables) {
  CreateSampleTable(database_, "Inside", false);
  CreateSampleTable(database_, "Outside", false);
  TDataTable& inside = database_.OpenTable("Inside", false);
  // The names match without regard to case. Outside, opened after the start, stays out because the
  // list does not name it.
  const std::vector<std::string> names{"INSIDE"};
  database_.StartTransaction(names);
  EXPECT_TRUE(database_.RestrictedTransaction());
  EXPECT_TRUE(inside.InTransaction());
  TDataTable& outside = database_.OpenTable("Outside", false);
  EXPECT_FALSE(outside.InTransaction());

  TDataDirectory& other = OpenDirectory(NewSession());
  // Another session can open Inside but cannot write it while the restricted transaction runs.
  // Outside is not covered, so its write goes through.
  EXPECT_EQ(EngineCodeOf([&] { other.OpenTable("Inside", false).BeginWrite(); }), kErrWriteLockTable);
  TDataTable& otherOutside = other.OpenTable("Outside", false);
  EXPECT_FALSE(otherOutside.BeginWrite());
  otherOutside.EndWrite();
  database_.Commit(false);
  EXPECT_FALSE(inside.InTransaction());
  database_.CloseTable(inside);
  database_.CloseTable(outside);
}

TEST_F(DataDirectoryTest, The4097thTableOfADatabaseIsRefused) {
  // A lock file listing 4096 tables, as 4096 tables opened over the years leave it.
  session_.CloseDatabase(database_);
  std::vector<std::string> names;
  for (int table = 1; table <= TLockRegions::kMaxTableSlots; ++table) names.push_back("t" + std::to_string(table));
  const std::vector<std::uint8_t> entries = TLockFileList::EncodeEntries(names);
  const auto header = TLockFileList::EncodeHeader(1, entries.size());
  {
    std::ofstream lockFile(directory_.File("kura.lck"), std::ios::binary);
    lockFile.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    lockFile.write(reinterpret_cast<const char*>(entries.data()), static_cast<std::streamsize>(entries.size()));
  }
  TDataDirectory& database = OpenDirectory(session_);
  // The name t4096 is already listed, so it gets the last slot, 4096. The table extra would need a
  // new slot and is refused as database full.
  CreateSampleTable(database, "t4096", false);
  TDataTable& last = database.OpenTable("t4096", false);
  EXPECT_EQ(last.Locks()->Slot(), 4096);
  database.CloseTable(last);

  CreateSampleTable(database, "extra", false);
  EXPECT_EQ(EngineCodeOf([&] { database.OpenTable("extra", false); }), kErrDatabaseFull);
  // Exclusive use needs no slot.
  database.CloseTable(database.OpenTable("extra", true));
}

TEST_F(DataDirectoryTest, ClosingTheDirectoryRollsBackAndClosesItsTables) {
  CreateSampleTable(database_, "Pending", false);
  TDataTable& table = database_.OpenTable("Pending", false);
  database_.StartTransaction();
  AppendRecord(table, 1);
  // Closing with a transaction running rolls it back, so the reopened table, taken exclusively,
  // has no records.
  session_.CloseDatabase(database_);

  TDataDirectory& reopened = OpenDirectory(session_);
  TDataTable& again = reopened.OpenTable("Pending", true);
  EXPECT_EQ(again.Header().recordCount, 0u);
  reopened.CloseTable(again);
}

}  // namespace
}  // namespace kura
