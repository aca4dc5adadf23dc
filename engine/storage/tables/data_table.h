#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/cache/blob_file.h"
#include "engine/storage/cache/buffered_file_owner.h"
#include "engine/storage/cache/data_file.h"
#include "engine/storage/cache/table_flush.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/formats/table_cipher.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/locks/data_table_locks.h"
#include "engine/storage/locks/lock_retry.h"
#include "engine/storage/locks/record_locks.h"
#include "engine/storage/tables/table_definition.h"
#include "engine/storage/tables/table_file_names.h"

namespace kura {

class TDataDirectory;
class TDataSession;

// Which files a change touched; the data file always counts.
struct TTableChange {
  bool index = false;
  bool blob = false;
};

// The header properties table alteration replaces (SetTableProperties).
struct TTableProperties {
  std::uint32_t localeID = 0;
  std::uint16_t userMajorVersion = 0;
  std::uint16_t userMinorVersion = 0;
  std::uint32_t lastAutoIncValue = 0;
  std::uint32_t blobBlockSize = 0;
  std::uint32_t indexPageSize = 0;
  std::string description{};
  // The password of an encrypted table; ignored for a plain one.
  bool encrypted = false;
  std::string password{};
};

// One open table of one database directory of one session: its data and BLOB files with
// their caches, its lock state and its cipher. All cursors of the session on the table
// share the object (the directory hands it out and counts its users); other sessions have
// their own objects for the same files and meet this one only through the locks and the
// change counter of the data header.
//
// A shared table writes every change at once under its write lock, so other users see it;
// an exclusive one keeps changes in its caches until they need room, a flush, a commit or
// the close. Inside a transaction nothing is written until the commit.
//
// Used by the thread of its session only. Failures raise engine errors naming the table.
class TDataTable final : public TBufferedFileOwner {
 public:
  // A closed table of `directory`; `tableName` as the caller wrote it.
  TDataTable(TDataDirectory& directory, std::string_view tableName, bool temporary);
  // Closes the table, ignoring failures.
  ~TDataTable() override;
  TDataTable(const TDataTable&) = delete;
  TDataTable& operator=(const TDataTable&) = delete;

  // --- Lifecycle (the directory calls these; cursors go through the directory)

  // Opens the files: header, signature and password checks, the index and BLOB files, the
  // lock slot of a shared table; with `checkHeaders` the open-time header checks too. A
  // missing or unreadable index file is created anew and the table marked index-missing.
  // Read-only when a file could only be opened for reading or the directory has locking
  // off. On failure nothing stays open. Nothing happens when the table is open.
  void Open(bool exclusive, bool checkHeaders);
  // Creates the files from a checked definition (CheckTableCreation): the data file with
  // its header and field descriptors, the index file with the definition's indexes, and the
  // BLOB file when the table has BLOB fields. Leaves the table open exclusively. An
  // encrypted table adds its password to the session. On failure the files made are deleted
  // again.
  void Create(const TTableDefinition& definition, const TRecordLayout& layout);
  // Rolls back a pending transaction, writes an exclusive table's caches (a temporary
  // table's are dropped: its files vanish), releases every lock and closes the files. When
  // writing fails the error propagates and the table stays open.
  void Close();
  // Close without the write and without errors: the table is being discarded.
  void CloseQuietly() noexcept;
  // Truncates the files to their headers and restarts the counters: record count, slots,
  // free chain, RecordIDs and AutoInc values (the last BLOB identifier stays). Needs the
  // table open exclusively (10253) and writable (11013). A running transaction of the
  // directory is committed first.
  void Empty();
  // Replaces header properties (table alteration). Callers change the encryption, the
  // page size or the block size only of a table whose contents they rewrite.
  void SetTableProperties(const TTableProperties& properties);

  // --- Identity and state

  TDataDirectory& Directory() const noexcept { return directory_; }
  TDataSession& Session() const noexcept;
  // The name as the caller wrote it, for messages.
  const std::string& TableName() const override { return givenName_; }
  const TTableFileNames& FileNames() const noexcept { return fileNames_; }
  bool IsOpen() const noexcept { return open_; }
  bool Exclusive() const override { return exclusive_; }
  bool ReadOnly() const override { return readOnly_; }
  // Some file of the table may not be written by this process.
  bool ReadOnlyAttribute() const noexcept { return readOnlyAttribute_; }
  bool Temporary() const noexcept { return temporary_; }
  // The index file was missing or unreadable at open and was created anew, empty.
  bool IndexMissing() const noexcept { return indexMissing_; }
  bool InTransaction() const override { return inTransaction_; }
  // Something of the table was written since it was opened.
  bool Modified() const noexcept { return modified_; }

  // Cursors and statements using the table (counted by the directory).
  std::uint16_t UseCount() const noexcept { return useCount_; }
  void AddUse() noexcept { ++useCount_; }
  void ReleaseUse() noexcept {
    if (useCount_ > 0) --useCount_;
  }

  // --- Files and writing

  TDataFile& DataFile() const { return *dataFile_; }
  TIndexFile& IndexFile() const { return *indexFile_; }
  // Null when the table has no BLOB fields.
  TBlobFile* BlobFile() const { return blobFile_.get(); }
  TTableFiles Files() const;
  // Writes a change: a shared table at once (the caller holds the write lock), an exclusive
  // one or one in a transaction only marks the changed headers, moving their counters.
  void FlushChange(const TTableChange& change = {});
  // Writes every cached change of the table now (on request or at commit).
  void FlushBuffers(bool flushToDisk);

  // The record slot for a new record, pinned, and counted in the data header: the head of
  // the free chain or a slot appended after the last one (the cache appends it; the header
  // counts it once). `ok` is false when the table changed on disk meanwhile (its caches
  // were dropped): the caller restarts its operation.
  TBufferLookup TakeRecordSlot();

  // --- Locks between users

  // The table read lock for a read operation, then the change check when the lock was newly
  // taken: true when another user changed the table (its caches were dropped and its
  // headers re-read). Nested calls take the lock once.
  bool BeginRead();
  void EndRead();
  // The table write lock for a change (the transaction byte first, so writers wait for a
  // running transaction; a read lock of this table is given up first, since its byte lies
  // in the region), then the change check. Inside a transaction nothing is taken. Nested
  // calls take the lock once.
  bool BeginWrite();
  // Releases the write lock; a read lock that BeginWrite gave up is taken again, and the
  // result tells whether the table changed meanwhile.
  bool EndWrite();
  // Compares the data header's change counter on disk with the one in memory; when it
  // moved, drops the caches and re-reads the headers, and returns true.
  bool ReloadIfChanged();
  // Outside a read or write lock: takes the table read lock, makes the change check and
  // releases the lock again, except inside an operation (below), which keeps the lock.
  bool CheckTableChanged() override;
  // A cursor operation. Its first check for changes (at its first read from disk) keeps
  // the table read lock until the outermost operation ends: no writer can change the table
  // meanwhile, so its further reads need neither lock nor check. Nested calls count.
  void BeginOperation() noexcept { ++operationDepth_; }
  void EndOperation();

  // Record, table and semaphore locks in the data file (the session's retry settings).
  bool LockRecord(std::int32_t record);
  void UnlockRecord(std::int32_t record);
  void UnlockAllRecords();
  bool RecordLocked(std::int32_t record) const;
  bool LockTable();
  void UnlockTable();
  bool TableLocked() const;
  bool LockSemaphore(std::int32_t semaphore);
  bool UnlockSemaphore(std::int32_t semaphore);

  // The table's lock-file slot; null for an exclusive table or one with the read-only
  // attribute.
  TDataTableLocks* Locks() const noexcept { return locks_; }

  // --- Transactions (the directory calls these)

  // Flushes an exclusive table, takes over changes of other users and enters transaction
  // mode: nothing is written until the commit, unlocks are deferred.
  void EnterTransaction();
  // Writes the transaction's changes (the directory holds every table region); the table
  // stays in transaction mode.
  void WriteTransaction(bool flushToDisk);
  // Leaves transaction mode after the commit and releases the deferred locks.
  void LeaveTransaction();
  // Drops the caches, re-reads the headers, leaves transaction mode and releases the
  // deferred locks.
  void RollbackTransaction();

  // --- Header values for cursors

  const TDataFileHeader& Header() const { return dataFile_->Header(); }
  const std::vector<TFieldDescriptor>& Fields() const { return dataFile_->Fields(); }
  // By number (1-based; 65535 and 65534 for RecordID and RecordHash) or by name without
  // regard to case ("RecordID" and "RecordHash" included); null when there is none.
  const TFieldDescriptor* FindField(std::uint16_t number) const;
  const TFieldDescriptor* FindField(std::string_view name) const;
  // The values the next record gets (after 2147483647 comes 1); the header keeps its last
  // values until a record raises them.
  std::uint32_t NextRecordID() const;
  std::uint32_t NextAutoIncValue() const;
  // A value a written record carries raises the stored last value when it is larger.
  void RaiseLastRecordID(std::int32_t value);
  void RaiseLastAutoIncValue(std::int32_t value);
  // The identifier of a new BLOB value, taken: the header moves on.
  std::uint32_t TakeBlobID();
  bool Encrypted() const { return Header().encrypted; }
  std::uint64_t DataFileSize() const { return dataFile_->DataSize(); }
  std::uint64_t IndexFileSize() const { return indexFile_->DataSize(); }
  std::uint64_t BlobFileSize() const { return blobFile_ ? blobFile_->DataSize() : 0; }

  // --- TBufferedFileOwner

  TDataEngine& Engine() const override;
  std::uint32_t MaxRecordCount() const override;
  std::uint64_t MaxTableDataSize() const override;
  bool StrictChangeDetection() const override;
  bool ForceBufferFlush() const override;
  const TTableCipher& Cipher() const override { return cipher_; }
  void MarkModified() override { modified_ = true; }

 private:
  bool InMemory() const;
  // The file views with the table's flags, named after fileNames_.
  void PrepareFiles(bool exclusive);
  void OpenFiles();
  // Reads the data header (the cipher found from the session's passwords the first time),
  // the field descriptors and the index and BLOB headers.
  void ReadHeaders();
  // The open-time checks of the headers read.
  void CheckHeaders() const;
  // The cipher of an encrypted table: the one in use while it still fits, else from the
  // session's passwords and the password event (10498 when none fits).
  TTableCipher FindCipher();
  void ReadIndexHeader();
  void ReadBlobHeader();
  // A new index file holding the definition's indexes (the default primary index alone
  // without a definition), written and open.
  void CreateIndexFile(const TTableDefinition* definition);
  // Every record, table and semaphore lock given back and the files closed.
  void ReleaseFiles() noexcept;
  void CreateFiles(const TTableDefinition& definition, const TRecordLayout& layout);
  // The session's current lock settings, read at every lock.
  TRecordLocks& RecordLocks();
  void RequireOpen() const;
  [[noreturn]] void Raise(std::uint16_t code) const;

  TDataDirectory& directory_;
  std::string givenName_;
  TTableFileNames fileNames_;
  std::uint16_t useCount_ = 0;
  bool open_ = false;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool readOnlyAttribute_ = false;
  bool temporary_ = false;
  bool indexMissing_ = false;
  bool inTransaction_ = false;
  bool modified_ = false;

  std::unique_ptr<TDataFile> dataFile_;
  std::unique_ptr<TIndexFile> indexFile_;
  std::unique_ptr<TBlobFile> blobFile_;
  TTableCipher cipher_;
  TDataTableLocks* locks_ = nullptr;
  TSessionLockSettings lockSettings_;
  std::unique_ptr<TRecordLocks> recordLocks_;

  // Nesting of BeginRead and BeginWrite, and what the outermost call took.
  std::uint32_t readDepth_ = 0;
  std::uint32_t writeDepth_ = 0;
  bool readLockTaken_ = false;
  bool writeLockTaken_ = false;
  bool writeTookTransactionByte_ = false;
  bool readLockSuspended_ = false;
  // Nesting of operations, and whether one holds a read (BeginRead) until it ends.
  std::uint32_t operationDepth_ = 0;
  bool operationRead_ = false;
};

}  // namespace kura
