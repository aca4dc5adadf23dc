/*
 * Tests TDataTable as it is used through a TDataDirectory from the tables fixture, which supplies
 * database_, session_, directory_, NewSession, OpenDirectory and the OnDisk and SizeOnDisk file
 * checks. The cases cover creating, replacing and reopening tables, cleanup after a failed
 * creation, encrypted tables and password events, emptying, and temporary and in-memory tables.
 * They also cover when changes reach disk, locks between sessions, record slot reuse and the index
 * file. Every table a test opens or creates is closed again with CloseTable, because use counts
 * decide when files are released, written or deleted.
 */
#include "engine/storage/tables/data_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/files/storage_test_support.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/index/index_descriptor.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_session.h"
#include "engine/storage/tables/tables_test_fixture.h"

namespace kura {
namespace {

using storage_test::EngineCodeOf;
using table_test::AppendRecord;
using table_test::CountInSlot;
using table_test::CreateSampleTable;
using table_test::SampleDefinition;

using DataTableTest = table_test::TablesTest;

// Tests creating a table and reopening it shared. CreateTable leaves the new table open, exclusive
// and with one user. The header values checked after reopening therefore come from the files
// written at close.
TEST_F(DataTableTest, CreatedTableReopensWithItsHeaderAndFields) {
  TDataTable& created = database_.CreateTable("Items", SampleDefinition());
  EXPECT_TRUE(created.Exclusive());
  EXPECT_EQ(created.UseCount(), 1);
  database_.CloseTable(created);
  // The sample definition has a BLOB field, so all three files (.dat, .idx and .blb) exist.
  EXPECT_TRUE(OnDisk("Items.dat"));
  EXPECT_TRUE(OnDisk("Items.idx"));
  EXPECT_TRUE(OnDisk("Items.blb"));

  TDataTable& table = database_.OpenTable("Items", false, false, true);
  EXPECT_FALSE(table.Exclusive());
  EXPECT_FALSE(table.ReadOnly());
  // A shared table gets a lock object. The exclusive table in
  // ExclusiveUseConflictsWithEveryOtherUse has none.
  ASSERT_NE(table.Locks(), nullptr);
  const TDataFileHeader& header = table.Header();
  EXPECT_EQ(header.fieldCount, 4);
  EXPECT_EQ(header.blobFieldCount, 1);
  EXPECT_EQ(header.indexPageSize, 4096u);
  EXPECT_EQ(header.blobBlockSize, 512u);
  EXPECT_EQ(header.description, "sample");
  EXPECT_EQ(header.userMajorVersion, 1);
  // Slots are numbered from 1, so a new table's next slot is 1 and its record count is 0.
  EXPECT_EQ(header.nextSlot, 1u);
  EXPECT_EQ(header.recordCount, 0u);
  ASSERT_NE(table.FindField("notes"), nullptr);
  EXPECT_EQ(table.FindField("notes")->number, 4);
  EXPECT_EQ(table.FindField(std::uint16_t{2})->name, "Count");
  // RecordID resolves by name even though fieldCount is 4 and Fields() lists four entries in the
  // encrypted test.
  EXPECT_EQ(table.FindField("RecordID")->number, kRecordIDFieldNumber);
  ASSERT_NE(table.BlobFile(), nullptr);
  // An empty data file ends where the record area for four fields begins.
  EXPECT_EQ(table.DataFileSize(), RecordAreaOffset(4));
  database_.CloseTable(table);
}

// Tests that only a table whose definition has a BLOB field gets a .blb file, including when one
// table replaces another.
TEST_F(DataTableTest, OnlyTablesWithBlobFieldsHaveABlobFile) {
  // The false argument builds the sample without its BLOB field; SampleDefinition(false) gives
  // three fields below.
  CreateSampleTable(database_, "Plain", false);
  EXPECT_TRUE(OnDisk("Plain.dat"));
  EXPECT_FALSE(OnDisk("Plain.blb"));

  // Replacing a table with BLOB fields by one without removes the BLOB file it left.
  CreateSampleTable(database_, "Notes");
  ASSERT_TRUE(OnDisk("Notes.blb"));
  TTableDefinition replacement = SampleDefinition(false);
  replacement.overwrite = true;
  database_.CloseTable(database_.CreateTable("Notes", replacement));
  EXPECT_FALSE(OnDisk("Notes.blb"));
  TDataTable& table = database_.OpenTable("Notes", false);
  EXPECT_EQ(table.BlobFile(), nullptr);
  EXPECT_EQ(table.Header().fieldCount, 3);
  database_.CloseTable(table);
}

// Tests that CreateTable refuses an existing name unless overwrite is set, and refuses while any
// session has the table open.
TEST_F(DataTableTest, ExistingTableIsReplacedOnlyWhenAskedAndNotInUse) {
  CreateSampleTable(database_, "Items");
  // The names differ only in case, yet they still clash.
  EXPECT_EQ(EngineCodeOf([&] { database_.CreateTable("ITEMS", SampleDefinition()); }), kErrTableExists);

  TDataTable& user = database_.OpenTable("Items", false);
  TTableDefinition replacement = SampleDefinition();
  replacement.overwrite = true;
  // overwrite alone is not enough while this directory still has a user of the table.
  EXPECT_EQ(EngineCodeOf([&] { database_.CreateTable("Items", replacement); }), kErrAccessDenied);
  database_.CloseTable(user);

  // Another session's use of the files refuses it as well.
  TDataDirectory& other = OpenDirectory(NewSession());
  TDataTable& otherUser = other.OpenTable("Items", false);
  EXPECT_EQ(EngineCodeOf([&] { database_.CreateTable("Items", replacement); }), kErrAccessDenied);
  other.CloseTable(otherUser);
  // Once every user in every session has closed, the same replacement succeeds.
  database_.CloseTable(database_.CreateTable("Items", replacement));
}

// Tests that a failed CreateTable removes the files it made and leaves no open table registered.
TEST_F(DataTableTest, FailedCreationLeavesNoFilesBehind) {
  // A directory in the way of the BLOB file makes the creation fail after the data file.
  std::filesystem::create_directory(directory_.File("Broken.blb"));
  // Any nonzero code passes; only the failure and the cleanup are checked.
  EXPECT_NE(EngineCodeOf([&] { database_.CreateTable("Broken", SampleDefinition()); }), 0);
  EXPECT_FALSE(OnDisk("Broken.dat"));
  EXPECT_FALSE(OnDisk("Broken.idx"));
  EXPECT_EQ(database_.FindOpenTable("Broken"), nullptr);

  // So does an index the table cannot have, found once the data file exists.
  TTableDefinition blobKey = SampleDefinition();
  // Field 4 is the BLOB field "notes". Using it as an index key fails with kErrInvalidIndexField
  // only after the data file exists, and the cleanup must still remove all three files.
  const TIndexField notes{.number = 4};
  blobKey.secondaryIndexes.push_back(MakeIndexDescriptor("ByNotes", {&notes, 1}, false, false,
                                                         TIndexCompression::icNone, blobKey.parameters.fields));
  EXPECT_EQ(EngineCodeOf([&] { database_.CreateTable("BlobKey", blobKey); }), kErrInvalidIndexField);
  for (const char* file : {"BlobKey.dat", "BlobKey.idx", "BlobKey.blb"}) EXPECT_FALSE(OnDisk(file)) << file;

  // Invalid definitions are refused before any file is made.
  TTableDefinition invalid = SampleDefinition();
  // A page size of 100 fails validation with kErrIndexLimits before any file is written.
  invalid.parameters.indexPageSize = 100;
  EXPECT_EQ(EngineCodeOf([&] { database_.CreateTable("Small", invalid); }), kErrIndexLimits);
  EXPECT_FALSE(OnDisk("Small.dat"));
}

// Tests opening an encrypted table: the creating session already holds the password, and other
// sessions must get it from their password event.
TEST_F(DataTableTest, EncryptedTableOpensWithTheSessionsPasswordOrTheEventsElse10498) {
  TTableDefinition definition = SampleDefinition();
  definition.parameters.encrypted = true;
  definition.parameters.password = "secret";
  database_.CloseTable(database_.CreateTable("Vault", definition));
  // The creating session holds the password now and opens the table without being asked.
  EXPECT_NE(session_.FindPasswordByText("secret"), nullptr);
  TDataTable& own = database_.OpenTable("Vault", false, false, true);
  EXPECT_TRUE(own.Encrypted());
  EXPECT_EQ(own.FindField("Count")->number, 2);
  database_.CloseTable(own);

  TDataSession& stranger = NewSession();
  TDataDirectory& strangerDatabase = OpenDirectory(stranger);
  // A session with no password event gets kErrPasswordRequired. The failed open leaves nothing
  // registered.
  EXPECT_EQ(EngineCodeOf([&] { strangerDatabase.OpenTable("Vault", false); }), kErrPasswordRequired);
  EXPECT_EQ(strangerDatabase.FindOpenTable("Vault"), nullptr);

  int asked = 0;
  // The event adds a candidate password and returns true to ask for another try. Each failed
  // candidate calls it again.
  stranger.SetPasswordEvent([&asked](TDataSession& session) {
    // A wrong password first: the search is repeated until the event gives up or one fits.
    session.AddPassword(++asked == 1 ? "wrong" : "secret");
    return true;
  });
  TDataTable& opened = strangerDatabase.OpenTable("Vault", false);
  // Two calls: the first adds "wrong", which does not fit, and the second adds "secret", which
  // does.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(opened.Fields().size(), 4u);
  strangerDatabase.CloseTable(opened);

  TDataSession& refuser = NewSession();
  // An event that returns false stops the retries, and the open fails with the same code.
  refuser.SetPasswordEvent([](TDataSession&) { return false; });
  EXPECT_EQ(EngineCodeOf([&] { OpenDirectory(refuser).OpenTable("Vault", false); }), kErrPasswordRequired);
}

// Tests that Empty needs exclusive use and resets the record, slot and auto-increment counters but
// not the BLOB id.
TEST_F(DataTableTest, EmptyingKeepsTheLastBlobIdAndRestartsTheOtherCounters) {
  CreateSampleTable(database_, "Log");
  TDataTable& shared = database_.OpenTable("Log", false);
  // A table opened shared refuses Empty.
  EXPECT_EQ(EngineCodeOf([&] { shared.Empty(); }), kErrExclusiveRequired);
  database_.CloseTable(shared);

  TDataTable& table = database_.OpenTable("Log", true);
  for (std::int32_t count = 1; count <= 3; ++count) AppendRecord(table, count);
  table.TakeBlobID();
  table.TakeBlobID();
  // The raised value is 7, but after Empty NextAutoIncValue is 1 again, so the raise does not
  // survive emptying.
  table.RaiseLastAutoIncValue(7);
  table.Empty();
  EXPECT_EQ(table.Header().recordCount, 0u);
  EXPECT_EQ(table.Header().nextSlot, 1u);
  EXPECT_EQ(table.NextRecordID(), 1u);
  EXPECT_EQ(table.NextAutoIncValue(), 1u);
  // Two TakeBlobID calls made lastBlobID 2, and Empty keeps it.
  EXPECT_EQ(table.Header().lastBlobID, 2u);
  database_.CloseTable(table);

  // The data file shrinks back to the record area offset, and the BLOB file shrinks to 512 bytes,
  // one blobBlockSize.
  EXPECT_EQ(SizeOnDisk("Log.dat"), RecordAreaOffset(4));
  EXPECT_EQ(SizeOnDisk("Log.blb"), 512u);
  TDataTable& reopened = database_.OpenTable("Log", false, false, true);
  EXPECT_EQ(reopened.Header().lastBlobID, 2u);
  EXPECT_EQ(reopened.NextRecordID(), 1u);
  // The first record after emptying lands in slot 1 again.
  EXPECT_EQ(AppendRecord(reopened, 9), 1u);
  database_.CloseTable(reopened);
}

// Tests that a temporary table's files are deleted when its last user closes it, or, inside a
// transaction, when the transaction ends.
TEST_F(DataTableTest, TemporaryTableVanishesWithItsLastUser) {
  TTableDefinition definition = SampleDefinition();
  definition.temporary = true;
  TDataTable& scratch = database_.CreateTable("Scratch", definition);
  AppendRecord(scratch, 1);
  database_.CloseTable(scratch);
  EXPECT_FALSE(OnDisk("Scratch.dat"));
  EXPECT_FALSE(OnDisk("Scratch.blb"));
  // Once the files are gone the table no longer exists, even with TableExists' second argument
  // set.
  EXPECT_FALSE(database_.TableExists("Scratch", true));

  // A transaction keeps its tables open: the files go when it ends.
  TDataTable& kept = database_.CreateTable("Kept", definition);
  // While the transaction runs, CloseTable does not release the table; Commit(false) ends the
  // transaction and deletes the files.
  database_.StartTransaction();
  database_.CloseTable(kept);
  EXPECT_TRUE(OnDisk("Kept.dat"));
  database_.Commit(false);
  EXPECT_FALSE(OnDisk("Kept.dat"));
}

// Tests memory databases: any letter case of "memory" opens the same store, tables are shared
// between sessions, survive closing, never reach disk and vanish on DeleteTable.
TEST_F(DataTableTest, MemoryTablesAreSharedInAnyLetterCaseSurviveClosingAndVanishWhenDeleted) {
  TDataSession& first = NewSession();
  TDataDirectory& lower = first.OpenDatabase("memory");
  EXPECT_TRUE(lower.InMemory());
  CreateSampleTable(lower, "Cache");
  TDataTable& writer = lower.OpenTable("Cache", false);
  AppendRecord(writer, 42);

  TDataSession& second = NewSession();
  TDataDirectory& upper = second.OpenDatabase("MEMORY");
  // Another session, with names in other letter cases, sees the record the writer appended.
  TDataTable& reader = upper.OpenTable("CACHE", false);
  EXPECT_EQ(reader.Header().recordCount, 1u);
  EXPECT_EQ(CountInSlot(reader, 1), 42);
  upper.CloseTable(reader);
  lower.CloseTable(writer);
  first.CloseDatabase(lower);
  second.CloseDatabase(upper);
  // Closing both databases writes nothing into the test directory.
  EXPECT_FALSE(OnDisk("Cache.dat"));

  TDataDirectory& later = NewSession().OpenDatabase("Memory");
  ASSERT_TRUE(later.TableExists("cache"));
  // ListTables reports the name as it was created, not as it was asked for.
  EXPECT_EQ(later.ListTables(), std::vector<std::string>{"Cache"});
  TDataTable& survivor = later.OpenTable("Cache", false);
  EXPECT_EQ(survivor.Header().recordCount, 1u);
  later.CloseTable(survivor);
  later.DeleteTable("Cache");
  EXPECT_FALSE(later.TableExists("Cache"));
  // After DeleteTable, opening the table fails with kErrTableNotFound.
  EXPECT_EQ(EngineCodeOf([&] { later.OpenTable("Cache", false); }), kErrTableNotFound);
}

// Tests when appends reach disk: a shared table writes each change at once, an exclusive table
// only at close.
TEST_F(DataTableTest, SharedTableWritesEachChangeAtOnceExclusiveTableAtClose) {
  CreateSampleTable(database_, "Shared", false);
  CreateSampleTable(database_, "Alone", false);
  const std::uintmax_t emptySize = SizeOnDisk("Shared.dat");

  TDataTable& shared = database_.OpenTable("Shared", false);
  AppendRecord(shared, 5);
  EXPECT_GT(SizeOnDisk("Shared.dat"), emptySize);
  database_.CloseTable(shared);

  TDataTable& alone = database_.OpenTable("Alone", true);
  AppendRecord(alone, 5);
  // The exclusive table's file is still at its empty size until close.
  EXPECT_EQ(SizeOnDisk("Alone.dat"), emptySize);
  database_.CloseTable(alone);
  // After close both files hold one record of the same layout, so their sizes match.
  EXPECT_EQ(SizeOnDisk("Alone.dat"), SizeOnDisk("Shared.dat"));
  TDataTable& reopened = database_.OpenTable("Alone", false);
  EXPECT_EQ(reopened.Header().recordCount, 1u);
  EXPECT_EQ(CountInSlot(reopened, 1), 5);
  database_.CloseTable(reopened);
}

// Tests that another session's cached view of a table is refreshed only when it next takes a read
// lock.
TEST_F(DataTableTest, ChangeOfAnotherSessionIsSeenAtItsNextLock) {
  CreateSampleTable(database_, "Seen", false);
  TDataTable& mine = database_.OpenTable("Seen", false);
  AppendRecord(mine, 1);
  TDataDirectory& other = OpenDirectory(NewSession());
  TDataTable& theirs = other.OpenTable("Seen", false);
  EXPECT_EQ(CountInSlot(theirs, 1), 1);

  // Overwrite slot 1 and append a second record.
  mine.BeginWrite();
  {
    // The pin holds slot 1's buffer while its content is copied, changed and set back. The block
    // ends the pin before FlushChange.
    const TBufferPin pin(mine.DataFile().GetBuffer(1).buffer);
    std::vector<std::uint8_t> record(pin->Content().begin(), pin->Content().end());
    // Only the byte at offset + 1 of the Count field is changed; the test expects CountInSlot to
    // read 2 afterwards.
    record[mine.FindField("Count")->offset + 1] = 2;
    pin->SetContent(record);
  }
  // FlushChange runs while the write lock is still held, so the changed slot is written before the
  // lock is released.
  mine.FlushChange();
  mine.EndWrite();
  AppendRecord(mine, 3);

  // The cached record stays as it was until the next lock looks at the change counter.
  EXPECT_EQ(CountInSlot(theirs, 1), 1);
  // BeginRead returns true when it finds a change and reloads the header and records: now two
  // records, with slot 1 showing 2 and slot 2 showing 3.
  EXPECT_TRUE(theirs.BeginRead());
  EXPECT_EQ(theirs.Header().recordCount, 2u);
  EXPECT_EQ(CountInSlot(theirs, 1), 2);
  EXPECT_EQ(CountInSlot(theirs, 2), 3);
  theirs.EndRead();
  // Nothing has changed since then, so this BeginRead returns false.
  EXPECT_FALSE(theirs.BeginRead());
  theirs.EndRead();
  other.CloseTable(theirs);
  database_.CloseTable(mine);
}

// Tests locks between two sessions of one process. Refused locks throw an engine error instead of
// waiting, and the lock calls return false when nothing changed since the last look.
TEST_F(DataTableTest, TwoSessionsOfOneProcessConflictOnTheSameLocks) {
  CreateSampleTable(database_, "Contended", false);
  TDataTable& mine = database_.OpenTable("Contended", false);
  AppendRecord(mine, 1);
  TDataTable& theirs = OpenDirectory(NewSession()).OpenTable("Contended", false);

  // Readers side by side; a writer waits for every reader, also its own session's.
  EXPECT_FALSE(mine.BeginRead());
  EXPECT_FALSE(theirs.BeginRead());
  // theirs also holds a read lock of its own at this point, yet the write is still refused.
  EXPECT_EQ(EngineCodeOf([&] { theirs.BeginWrite(); }), kErrWriteLockTable);
  theirs.EndRead();
  // A table's own read lock is given up for its write lock and taken again after it.
  EXPECT_FALSE(mine.BeginWrite());
  EXPECT_EQ(EngineCodeOf([&] { theirs.BeginRead(); }), kErrReadLockTable);
  // EndWrite takes mine's read lock back, so theirs' write is still refused until mine calls
  // EndRead.
  EXPECT_FALSE(mine.EndWrite());
  EXPECT_EQ(EngineCodeOf([&] { theirs.BeginWrite(); }), kErrWriteLockTable);
  mine.EndRead();
  EXPECT_FALSE(theirs.BeginWrite());
  theirs.EndWrite();

  // A record lock is not re-entrant: mine is refused a second lock on slot 1, theirs on the same
  // slot, and mine on slot 0 as well.
  EXPECT_FALSE(mine.LockRecord(1));
  EXPECT_EQ(EngineCodeOf([&] { theirs.LockRecord(1); }), kErrLockRecord);
  EXPECT_EQ(EngineCodeOf([&] { mine.LockRecord(1); }), kErrLockRecord);
  EXPECT_EQ(EngineCodeOf([&] { mine.LockRecord(0); }), kErrLockRecord);
  // A table lock is refused while another session holds a record lock. After mine releases slot 1,
  // theirs gets the table lock and mine's record locks are refused.
  EXPECT_EQ(EngineCodeOf([&] { theirs.LockTable(); }), kErrLockTable);
  mine.UnlockRecord(1);
  EXPECT_FALSE(theirs.LockTable());
  EXPECT_EQ(EngineCodeOf([&] { mine.LockRecord(1); }), kErrLockRecord);
  theirs.UnlockTable();

  // Unlike the other lock calls, LockSemaphore returns true on success. Semaphore 7 is refused to
  // theirs while mine holds it, and numbers 0 and 1025 are refused outright.
  EXPECT_TRUE(mine.LockSemaphore(7));
  EXPECT_FALSE(theirs.LockSemaphore(7));
  EXPECT_FALSE(theirs.LockSemaphore(0));
  EXPECT_FALSE(theirs.LockSemaphore(1025));
  EXPECT_TRUE(mine.UnlockSemaphore(7));
  EXPECT_TRUE(theirs.LockSemaphore(7));
}

// Tests that the first CheckTableChanged inside an operation keeps its read lock until the
// outermost EndOperation. Operations nest, and only the last end counts.
TEST_F(DataTableTest, AnOperationKeepsTheReadLockOfItsFirstCheckUntilItEnds) {
  CreateSampleTable(database_, "Operated", false);
  TDataTable& mine = database_.OpenTable("Operated", false);
  AppendRecord(mine, 1);
  TDataTable& theirs = OpenDirectory(NewSession()).OpenTable("Operated", false);

  // Outside an operation the check gives its read lock back at once.
  EXPECT_FALSE(theirs.CheckTableChanged());
  EXPECT_FALSE(mine.BeginWrite());
  mine.EndWrite();

  AppendRecord(mine, 2);
  theirs.BeginOperation();
  theirs.BeginOperation();
  // This first check of the operation sees mine's second append and reloads the header, so the
  // record count is 2.
  EXPECT_TRUE(theirs.CheckTableChanged());
  EXPECT_EQ(theirs.Header().recordCount, 2u);
  // Held: writers wait, and later reads of the operation need no check.
  EXPECT_EQ(EngineCodeOf([&] { mine.BeginWrite(); }), kErrWriteLockTable);
  // A later check inside the same operation reports no change and takes no new lock.
  EXPECT_FALSE(theirs.CheckTableChanged());
  theirs.EndOperation();
  // The inner EndOperation leaves the read lock in place, and only the outer one frees mine's
  // writer.
  EXPECT_EQ(EngineCodeOf([&] { mine.BeginWrite(); }), kErrWriteLockTable);
  // The outermost operation's end releases it.
  theirs.EndOperation();
  EXPECT_FALSE(mine.BeginWrite());
  mine.EndWrite();
}

// Tests that an exclusive open fails while any user, in this or another session, holds the table,
// and that a held exclusive open refuses every other open.
TEST_F(DataTableTest, ExclusiveUseConflictsWithEveryOtherUse) {
  CreateSampleTable(database_, "Solo", false);
  TDataTable& shared = database_.OpenTable("Solo", false);
  EXPECT_EQ(EngineCodeOf([&] { database_.OpenTable("Solo", true); }), kErrAccessDenied);
  TDataDirectory& other = OpenDirectory(NewSession());
  EXPECT_EQ(EngineCodeOf([&] { other.OpenTable("Solo", true); }), kErrAccessDenied);
  database_.CloseTable(shared);

  TDataTable& exclusive = database_.OpenTable("Solo", true);
  // The exclusive hold also blocks opens that spell the name in another case.
  EXPECT_EQ(EngineCodeOf([&] { database_.OpenTable("solo", false); }), kErrAccessDenied);
  EXPECT_EQ(EngineCodeOf([&] { other.OpenTable("Solo", false); }), kErrAccessDenied);
  // An exclusive table has no lock object, and its BeginWrite succeeds without contention.
  EXPECT_EQ(exclusive.Locks(), nullptr);
  // No other user: locks of an exclusive table take nothing in the lock file.
  EXPECT_FALSE(exclusive.BeginWrite());
  exclusive.EndWrite();
  database_.CloseTable(exclusive);
  // Closing the only user removes the table from the open list.
  EXPECT_EQ(database_.FindOpenTable("Solo"), nullptr);
}

// Tests that table files are found regardless of the letter case of their names on disk.
TEST_F(DataTableTest, TableNamesIgnoreCaseOnDisk) {
  CreateSampleTable(database_, "Quest");
  std::filesystem::rename(directory_.File("Quest.dat"), directory_.File("qUeSt.DAT"));
  std::filesystem::rename(directory_.File("Quest.blb"), directory_.File("QUEST.blb"));
  EXPECT_TRUE(database_.TableExists("quest"));
  // ListTables reports the data file's name as it is spelled on disk.
  EXPECT_EQ(database_.ListTables(), std::vector<std::string>{"qUeSt"});

  TDataTable& table = database_.OpenTable("Quest", false);
  // A second open, in any case, returns the same object with UseCount 2, so it needs two closes
  // before it is released.
  EXPECT_EQ(&database_.OpenTable("QUEST", false), &table);
  EXPECT_EQ(table.UseCount(), 2);
  AppendRecord(table, 4);
  database_.CloseTable(table);
  database_.CloseTable(table);
  EXPECT_EQ(database_.FindOpenTable("quest"), nullptr);
  EXPECT_FALSE(OnDisk("Quest.dat"));
  // The append was written to the renamed file, which has grown past the empty record area.
  EXPECT_GT(SizeOnDisk("qUeSt.DAT"), RecordAreaOffset(4));
}

// Tests slot allocation: a freed slot is reused from the free chain, otherwise nextSlot is used
// and advanced.
TEST_F(DataTableTest, NewRecordSlotComesFromTheFreeChainElseIsAppendedOnce) {
  CreateSampleTable(database_, "Slots", false);
  TDataTable& table = database_.OpenTable("Slots", true);
  EXPECT_EQ(AppendRecord(table, 1), 1u);
  EXPECT_EQ(AppendRecord(table, 2), 2u);
  EXPECT_EQ(table.Header().nextSlot, 3u);
  EXPECT_EQ(table.Header().recordCount, 2u);
  {
    TDataFileHeader& header = table.DataFile().Header();
    const TBufferPin pin(table.DataFile().GetBuffer(1).buffer);
    std::vector<std::uint8_t> slot(pin->Content().begin(), pin->Content().end());
    // ReleaseRecordSlot puts slot 1 on the header's free chain by rewriting the slot bytes.
    // SetContent then stores those bytes in the buffer.
    ReleaseRecordSlot(header, 1, slot);
    pin->SetContent(slot);
  }
  // The freed slot 1 is reused, and firstFreeSlot 0 shows the chain is empty again.
  EXPECT_EQ(AppendRecord(table, 3), 1u);
  EXPECT_EQ(table.Header().firstFreeSlot, 0u);
  EXPECT_EQ(AppendRecord(table, 4), 3u);
  EXPECT_EQ(table.Header().nextSlot, 4u);
  // Two appends, one release and two more appends give 2 - 1 + 2 = 3 records, with nextSlot
  // advanced from 3 to 4.
  EXPECT_EQ(table.Header().recordCount, 3u);
  database_.CloseTable(table);
}

// Tests that the index file written by CreateTable holds the defined primary and secondary
// indexes, with their key fields and page size.
TEST_F(DataTableTest, CreatedIndexFileHoldsTheDefinedIndexes) {
  TTableDefinition definition = SampleDefinition();
  const TIndexField byName[] = {{.number = 1}, {.number = 2, .descending = true}};
  const TIndexField bySerial{.number = 3};
  // The primary index has an empty name and uses field 3 as its key.
  definition.primaryIndex = MakeIndexDescriptor("", {&bySerial, 1}, true, false, TIndexCompression::icNone,
                                                definition.parameters.fields);
  definition.secondaryIndexes.push_back(
      MakeIndexDescriptor("ByName", byName, false, true, TIndexCompression::icFull, definition.parameters.fields));
  database_.CloseTable(database_.CreateTable("Indexed", definition));

  TDataTable& table = database_.OpenTable("Indexed", false, false, true);
  const TIndexFile& index = table.IndexFile();
  EXPECT_FALSE(table.IndexMissing());
  EXPECT_EQ(index.PageSize(), 4096u);
  EXPECT_EQ(index.SecondaryIndexCount(), 1);
  EXPECT_EQ(index.Descriptor(kPrimaryIndexSlot).KeyFieldNumbers()[0], 3);
  EXPECT_EQ(index.Descriptor(1).name, "ByName");
  EXPECT_TRUE(index.Descriptor(1).descending);
  // FindIndex matches the name in any letter case and returns secondary slot 1.
  EXPECT_EQ(index.FindIndex("byname"), std::optional<std::uint8_t>(1));
  database_.CloseTable(table);
}

// Tests that a missing or unreadable index file is rebuilt with only the default primary index and
// marked as missing for this open only.
TEST_F(DataTableTest, MissingOrUnreadableIndexFileIsMadeAnewAndMarked) {
  TTableDefinition definition = SampleDefinition();
  const TIndexField byCount{.number = 2};
  definition.secondaryIndexes.push_back(MakeIndexDescriptor("ByCount", {&byCount, 1}, false, false,
                                                            TIndexCompression::icNone, definition.parameters.fields));
  database_.CloseTable(database_.CreateTable("Lost", definition));
  const std::uintmax_t indexSize = SizeOnDisk("Lost.idx");

  for (const bool truncate : {false, true}) {
    SCOPED_TRACE(truncate ? "unreadable" : "missing");
    if (truncate) {
      // Cut to 100 bytes, the file cannot be read as an index file.
      std::filesystem::resize_file(directory_.File("Lost.idx"), 100);
    } else {
      std::filesystem::remove(directory_.File("Lost.idx"));
    }
    TDataTable& table = database_.OpenTable("Lost", false, false, true);
    EXPECT_TRUE(table.IndexMissing());
    EXPECT_EQ(table.IndexFile().SecondaryIndexCount(), 0);
    EXPECT_TRUE(IsDefaultPrimaryIndex(table.IndexFile().Descriptor(kPrimaryIndexSlot)));
    // The rebuilt file has the same size as the one first created with the ByCount index, even
    // though it holds only the default primary index.
    EXPECT_EQ(SizeOnDisk("Lost.idx"), indexSize);
    // Another user opens the new file as any index file.
    TDataTable& other = OpenDirectory(NewSession()).OpenTable("Lost", false, false, true);
    EXPECT_FALSE(other.IndexMissing());
    other.Directory().CloseTable(other);
    database_.CloseTable(table);
  }
}

// Tests that Empty clears the index roots and that the index file is cut back to DataStart at
// close.
TEST_F(DataTableTest, EmptyingCutsTheIndexFileToItsDefinitions) {
  CreateSampleTable(database_, "Pages");
  TDataTable& table = database_.OpenTable("Pages", true);
  TIndexFile& index = table.IndexFile();
  {
    // One page is allocated and made the primary root. The handle is released at the end of the
    // block.
    const TPageHandle page = index.AllocatePage(kPrimaryIndexSlot);
    index.SetRootPage(kPrimaryIndexSlot, 1);
  }
  table.FlushBuffers(false);
  // The flush writes that page, so the file is DataStart plus one 4096-byte page.
  EXPECT_EQ(SizeOnDisk("Pages.idx"), TIndexFile::DataStart() + 4096);
  table.Empty();
  // After Empty the primary root is 0 again, and at close the file shrinks back to DataStart.
  EXPECT_EQ(index.RootPage(kPrimaryIndexSlot), 0u);
  database_.CloseTable(table);
  EXPECT_EQ(SizeOnDisk("Pages.idx"), TIndexFile::DataStart());
}

}  // namespace
}  // namespace kura
