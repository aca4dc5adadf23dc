/*
 * Implements the open-table object: it opens or creates the data, index and optional BLOB files,
 * reads and checks their headers, and finds the cipher from the session's passwords. Open and
 * Create both go through PrepareFiles and header reading, and the index and BLOB views are made
 * lazily on first read. Both end with a TRecordLocks bound to the data file. ReleaseFiles is the
 * single teardown shared by failed opens and creates, Close and CloseQuietly. Depth counters and
 * "taken" flags pair each BeginRead or BeginWrite with its End call, and transactions switch the
 * flush behaviour through inTransaction_.
 */
#include "engine/storage/tables/data_table.h"

#include <utility>

#include "engine/common/engine_error_codes.h"
#include "engine/common/kura_engine_error.h"
#include "engine/storage/formats/data_file_reading.h"
#include "engine/storage/formats/header_checks.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/locks/lock_scope.h"
#include "engine/storage/tables/data_directory.h"
#include "engine/storage/tables/data_engine.h"
#include "engine/storage/tables/data_session.h"

namespace kura {
namespace {

// Sets the table's flags on a view; every caller here does this before the view's Open or Create.
void ConfigureFile(TEngineFile& file, const std::string& name, bool inMemory, bool exclusive, bool readOnly,
                   bool temporary) {
  file.SetFileName(name);
  file.SetInMemory(inMemory);
  file.SetExclusive(exclusive);
  file.SetReadOnly(readOnly);
  file.SetTemporary(temporary);
}

// Engine errors on close are swallowed so that teardown goes on with the remaining files.
void CloseFileQuietly(TEngineFile* file) noexcept {
  if (file == nullptr) return;
  try {
    file->Close();
  } catch (const EKuraEngineError&) {
    // The handle is gone either way.
  }
}

// Deletes a file this operation created; a failure leaves a stray file, not a wrong table.
void DeleteCreated(TEngineFile* file) noexcept {
  // A view that never got opened is skipped, so only files this call opened or created are
  // deleted.
  if (file == nullptr || !file->IsOpen()) return;
  try {
    file->Close();
    file->Delete();
  } catch (const EKuraEngineError&) {
  }
}

}  // namespace

// Starts closed with no file views; fileNames_ stays empty until Open or Create computes it.
TDataTable::TDataTable(TDataDirectory& directory, std::string_view tableName, bool temporary)
    : directory_(directory), givenName_(tableName), temporary_(temporary) {}

TDataTable::~TDataTable() { CloseQuietly(); }

TDataSession& TDataTable::Session() const noexcept { return directory_.Session(); }

TDataEngine& TDataTable::Engine() const { return directory_.Engine(); }

std::uint32_t TDataTable::MaxRecordCount() const { return Engine().MaxRecordCount(); }

std::uint64_t TDataTable::MaxTableDataSize() const { return Engine().MaxTableDataSize(); }

bool TDataTable::StrictChangeDetection() const { return Session().StrictChangeDetection(); }

bool TDataTable::ForceBufferFlush() const { return Session().ForceBufferFlush(); }

bool TDataTable::InMemory() const { return directory_.InMemory(); }

// Each error carries the directory's database name and the name as given. The method is declared
// [[noreturn]], so callers treat it as the end of their path.
void TDataTable::Raise(std::uint16_t code) const {
  Engine().RaiseEngineError(code, {.database = directory_.DatabaseName(), .table = givenName_});
}

void TDataTable::RequireOpen() const {
  // A closed table has no files: any use is a stale handle.
  if (!open_) Raise(kErrInvalidFileHandle);
}

// --- Lifecycle ---

void TDataTable::PrepareFiles(bool exclusive) {
  // exclusive_ is stored first because ReadIndexHeader and ReadBlobHeader read it when they
  // configure their views later.
  exclusive_ = exclusive;
  dataFile_ = std::make_unique<TDataFile>(*this);
  // A directory with locking off makes the data file read-only.
  ConfigureFile(*dataFile_, fileNames_.data, InMemory(), exclusive, directory_.LockingOff(), temporary_);
}

void TDataTable::Open(bool exclusive, bool checkHeaders) {
  if (open_) return;
  // The names depend on temporary_ as set at construction.
  fileNames_ = directory_.FileNamesOf(givenName_, temporary_);
  try {
    PrepareFiles(exclusive);
    dataFile_->Open();
    // The first read creates the index and BLOB views and may ask the session's password event.
    ReadHeaders();
    // Tests a flag, given as a member-function pointer, on the data and index files and on the
    // BLOB file when there is one. indexFile_ exists by now because ReadHeaders created it.
    const auto anyFile = [this](bool (TEngineFile::*flag)() const) {
      return (*dataFile_.*flag)() || (*indexFile_.*flag)() || (blobFile_ && (*blobFile_.*flag)());
    };
    readOnly_ = directory_.LockingOff() || anyFile(&TEngineFile::ReadOnly);
    readOnlyAttribute_ = anyFile(&TEngineFile::ReadOnlyAttribute);
    // Only a shared table without the read-only attribute gets a lock slot. Otherwise locks_ stays
    // null, and the lock paths that test it take nothing.
    if (!exclusive_ && !readOnlyAttribute_) locks_ = &directory_.Locks().FindOrAddTable(givenName_);
    // The reload callback lets the record locks have the table re-read when they need it.
    // lockSettings_ is refreshed by RecordLocks() before each use.
    recordLocks_ = std::make_unique<TRecordLocks>(*dataFile_, Engine().LockRegions(), lockSettings_, locks_,
                                                  [this] { return ReloadIfChanged(); });
    if (locks_ != nullptr) {
      // What another user wrote before the slot was known is taken over under the lock.
      TLockScope readLock = TableReadLockScope(*locks_);
      ReadHeaders();
      if (checkHeaders) CheckHeaders();
      readLock.Release();
    } else if (checkHeaders) {
      CheckHeaders();
    }
  } catch (...) {
    ReleaseFiles();
    throw;
  }
  // open_ is set only after every step has succeeded.
  open_ = true;
}

void TDataTable::ReadHeaders() {
  dataFile_->ReadHeader();
  // The cipher is settled before the field descriptors are read, since they are stored through it.
  // A plain table gets a default TTableCipher.
  cipher_ = dataFile_->Header().encrypted ? FindCipher() : TTableCipher();
  dataFile_->ReadFieldDescriptors();
  ReadIndexHeader();
  // The BLOB header is read only when the data header counts BLOB fields.
  if (dataFile_->Header().blobFieldCount > 0) ReadBlobHeader();
}

void TDataTable::CheckHeaders() const {
  // The data file's actual size goes to the check alongside the header and the fields.
  CheckDataFileHeader(Engine().Errors(), givenName_, Header(), Fields(), static_cast<std::uint64_t>(dataFile_->GetSize()));
  // An index file made anew holds the default index, not what the header announced.
  if (!indexMissing_) indexFile_->VerifyIndexHeader(Fields());
  if (blobFile_) CheckBlobFileHeader(Engine().Errors(), givenName_, blobFile_->Header());
}

TTableCipher TDataTable::FindCipher() {
  const TDataFileHeader& header = dataFile_->Header();
  // The password that opened the table before still fits unless the table was re-keyed.
  if (cipher_.Encrypted() && cipher_.MatchesCheckValue(header.passwordCheckValue)) return cipher_;
  // This may call the password event. A null result raises, so the dereference below only runs on
  // a found password.
  const TDataPassword* password = Session().FindOrAskPassword(header.passwordCheckValue);
  if (password == nullptr) Raise(kErrPasswordRequired);
  return TableCipherFor(Engine().Errors(), givenName_, header, password->Text());
}

void TDataTable::ReadIndexHeader() {
  // The view is created once and reused when the headers are read again.
  if (!indexFile_) {
    indexFile_ = std::make_unique<TIndexFile>(*this);
    ConfigureFile(*indexFile_, fileNames_.index, InMemory(), exclusive_, directory_.LockingOff(), temporary_);
  }
  // The page size comes from the data header and must be set before the index file is opened and
  // read.
  indexFile_->SetPageSize(dataFile_->Header().indexPageSize);
  try {
    // On a repeated read the file is already open, and only its header and descriptors are read
    // again.
    if (!indexFile_->IsOpen()) indexFile_->Open();
    indexFile_->ReadIndexHeader();
    indexFile_->ReadDescriptors();
  } catch (const EKuraEngineError& error) {
    const std::uint16_t code = error.EngineCode();
    // Only a not-found or read error is recovered, and only once. Once indexMissing_ is set, or
    // for any other code, the error propagates.
    if (indexMissing_ || (code != kErrTableNotFound && code != kErrReadError)) throw;
    // A missing or unreadable index file is made anew, empty; the indexes are rebuilt later.
    indexMissing_ = true;
    indexFile_->Close();
    // No definition is passed, so the new file gets no indexes from a definition.
    CreateIndexFile(nullptr);
    // Creating holds the file exclusively: opened again the way the table is.
    indexFile_->Close();
    indexFile_->Open();
    indexFile_->ReadIndexHeader();
    indexFile_->ReadDescriptors();
  }
}

// The header and descriptors are written last, after every index has been added to the file view.
void TDataTable::CreateIndexFile(const TTableDefinition* definition) {
  indexFile_->SetPageSize(dataFile_->Header().indexPageSize);
  indexFile_->Create();
  indexFile_->InitIndexHeader();
  if (definition != nullptr) {
    if (definition->primaryIndex) indexFile_->SetPrimaryIndex(*definition->primaryIndex, Fields());
    for (const TIndexDescriptor& index : definition->secondaryIndexes) indexFile_->AddSecondaryIndex(index, Fields());
  }
  indexFile_->WriteIndexHeader(true);
  indexFile_->WriteDescriptors();
}

void TDataTable::ReadBlobHeader() {
  if (!blobFile_) {
    blobFile_ = std::make_unique<TBlobFile>(*this);
    ConfigureFile(*blobFile_, fileNames_.blob, InMemory(), exclusive_, directory_.LockingOff(), temporary_);
  }
  if (!blobFile_->IsOpen()) blobFile_->Open();
  // The block size is set after the file is open and before its header is read.
  blobFile_->SetBlockSize(dataFile_->Header().blobBlockSize);
  blobFile_->ReadHeader();
}

void TDataTable::Create(const TTableDefinition& definition, const TRecordLayout& layout) {
  // Creating over an open table is refused.
  if (open_) Raise(kErrAccessDenied);
  // The definition decides temporary_, overriding the constructor's value, before the file names
  // are computed.
  temporary_ = definition.temporary;
  fileNames_ = directory_.FileNamesOf(givenName_, temporary_);
  try {
    PrepareFiles(true);
    CreateFiles(definition, layout);
    // A created table has no lock slot and no other users, so its change check always reports no
    // change.
    recordLocks_ = std::make_unique<TRecordLocks>(*dataFile_, Engine().LockRegions(), lockSettings_, nullptr,
                                                  [] { return false; });
  } catch (...) {
    // Deletion runs in reverse order of creation; views that were never opened are skipped by
    // DeleteCreated.
    DeleteCreated(blobFile_.get());
    DeleteCreated(indexFile_.get());
    DeleteCreated(dataFile_.get());
    ReleaseFiles();
    throw;
  }
  readOnly_ = false;
  readOnlyAttribute_ = false;
  open_ = true;
}

void TDataTable::CreateFiles(const TTableDefinition& definition, const TRecordLayout& layout) {
  const TTableCreationParameters& parameters = definition.parameters;
  // Value-initialized: fields not set below, such as the counters and the free chain, start at
  // zero.
  TDataFileHeader header{};
  header.prologue.signatureDigest = Engine().EngineSignatureDigest();
  if (parameters.encrypted) {
    // The password is added to the session so that later opens of the table find it there.
    Session().AddPassword(parameters.password);
    cipher_ = TTableCipher(parameters.password);
    header.encrypted = true;
    header.passwordCheckValue = cipher_.PasswordCheckValue();
  } else {
    cipher_ = TTableCipher();
  }
  header.localeID = parameters.localeID;
  header.userMajorVersion = parameters.userMajorVersion;
  header.userMinorVersion = parameters.userMinorVersion;
  // A negative starting value is clamped to zero; for example, -5 is stored as 0.
  header.lastAutoIncValue = parameters.lastAutoIncValue < 0 ? 0 : static_cast<std::uint32_t>(parameters.lastAutoIncValue);
  header.blobBlockSize = parameters.blobBlockSize;
  header.indexPageSize = parameters.indexPageSize;
  header.description = parameters.description;
  header.recordSize = static_cast<std::uint16_t>(layout.recordSize);
  header.fieldCount = static_cast<std::uint16_t>(parameters.fields.size());
  header.blobFieldCount = layout.blobFieldCount;

  // The header is placed in the view before Create, so Create and WriteHeader use it.
  dataFile_->Header() = header;
  dataFile_->Create();
  dataFile_->SetFields(parameters.fields);
  dataFile_->WriteHeader();
  dataFile_->WriteFieldDescriptors();

  indexFile_ = std::make_unique<TIndexFile>(*this);
  // The index file is created exclusive and writable, whatever the directory's locking setting.
  ConfigureFile(*indexFile_, fileNames_.index, InMemory(), true, false, temporary_);
  CreateIndexFile(&definition);

  // A BLOB file exists only when the layout counts BLOB fields; it gets the engine's signature
  // digest in its prologue.
  if (layout.blobFieldCount > 0) {
    blobFile_ = std::make_unique<TBlobFile>(*this);
    ConfigureFile(*blobFile_, fileNames_.blob, InMemory(), true, false, temporary_);
    blobFile_->Header().prologue.signatureDigest = Engine().EngineSignatureDigest();
    blobFile_->SetBlockSize(header.blobBlockSize);
    blobFile_->Create();
    blobFile_->WriteHeader();
  }
}

void TDataTable::Close() {
  if (!open_) return;
  // A pending transaction is rolled back first; its errors are ignored.
  if (inTransaction_) {
    try {
      RollbackTransaction();
    } catch (const EKuraEngineError&) {
      // Closing discards the transaction's changes either way.
    }
  }
  // Only an exclusive, writable table can hold unwritten cache content, because a shared table
  // writes each change at once.
  if (exclusive_ && !readOnly_) {
    if (temporary_) {
      // The files vanish with this close: nothing is worth writing.
      dataFile_->DropAll();
      indexFile_->DropAll();
      if (blobFile_) blobFile_->DropAll();
    } else {
      // If this flush throws, ReleaseFiles is never reached and open_ stays true.
      FlushTable(*this, Files(), {.shrinkCaches = true});
    }
  }
  ReleaseFiles();
}

void TDataTable::CloseQuietly() noexcept {
  // When Close throws, or when the table was not open, ReleaseFiles still clears whatever views
  // are left.
  if (open_) {
    try {
      Close();
      return;
    } catch (const EKuraEngineError&) {
      // Discarded: what could not be written is lost with the table object.
    }
  }
  ReleaseFiles();
}

void TDataTable::ReleaseFiles() noexcept {
  // Record locks go back first. Then the table write lock and the read lock are released, each
  // only if it was taken.
  if (recordLocks_) recordLocks_->ReleaseAll();
  recordLocks_.reset();
  if (locks_ != nullptr) {
    try {
      if (writeLockTaken_) locks_->WriteUnlock(true);
      if (readLockTaken_) locks_->ReadUnlock();
    } catch (const EKuraEngineError&) {
      // The lock file view gives back what is left when it closes.
    }
  }
  locks_ = nullptr;
  // All nesting counters and taken flags restart at zero for a later open.
  readDepth_ = writeDepth_ = 0;
  readLockTaken_ = writeLockTaken_ = readLockSuspended_ = operationRead_ = false;
  // Files close in the reverse of their creation order: BLOB, index, data.
  CloseFileQuietly(blobFile_.get());
  CloseFileQuietly(indexFile_.get());
  CloseFileQuietly(dataFile_.get());
  blobFile_.reset();
  indexFile_.reset();
  dataFile_.reset();
  open_ = false;
  inTransaction_ = false;
  indexMissing_ = false;
  modified_ = false;
}

void TDataTable::Empty() {
  RequireOpen();
  // The directory's transaction is committed before the exclusive and writable checks.
  if (directory_.InTransaction()) directory_.Commit(false, true);
  if (!exclusive_) Raise(kErrExclusiveRequired);
  if (readOnly_) Raise(kErrAccessDenied);
  dataFile_->TruncateToHeader();
  indexFile_->EmptyIndexFile();
  if (blobFile_) blobFile_->TruncateToHeader();
}

void TDataTable::SetTableProperties(const TTableProperties& properties) {
  RequireOpen();
  if (!exclusive_) Raise(kErrExclusiveRequired);
  if (readOnly_) Raise(kErrAccessDenied);
  TDataFileHeader& header = dataFile_->Header();
  header.localeID = properties.localeID;
  header.userMajorVersion = properties.userMajorVersion;
  header.userMinorVersion = properties.userMinorVersion;
  header.lastAutoIncValue = properties.lastAutoIncValue;
  header.blobBlockSize = properties.blobBlockSize;
  header.indexPageSize = properties.indexPageSize;
  header.description = properties.description;
  // The check value is taken from the new cipher, and a plain table stores the default cipher's
  // value.
  cipher_ = properties.encrypted ? TTableCipher(properties.password) : TTableCipher();
  header.encrypted = properties.encrypted;
  header.passwordCheckValue = cipher_.PasswordCheckValue();
  // The descriptors are stored through the cipher: written again with the new one.
  dataFile_->SetFields(std::vector<TFieldDescriptor>(Fields()));
  indexFile_->SetPageSize(properties.indexPageSize);
  if (blobFile_) blobFile_->SetBlockSize(properties.blobBlockSize);
  MarkDataHeaderChanged(header);
}

// --- Files and writing ---

TTableFiles TDataTable::Files() const {
  // The data view is dereferenced and must exist; the index and BLOB views may be null.
  return TTableFiles{.data = *dataFile_, .index = indexFile_.get(), .blob = blobFile_.get()};
}

void TDataTable::FlushChange(const TTableChange& change) {
  RequireOpen();
  // An exclusive table outside a transaction only marks headers changed, to be written by a later
  // flush. Any other table forces the headers through FlushTable, which writes nothing while
  // inTransaction_ is set.
  if (exclusive_ && !inTransaction_) {
    dataFile_->MarkHeaderChanged();
    if (change.index) indexFile_->MarkHeaderChanged();
    if (change.blob && blobFile_) blobFile_->MarkHeaderChanged();
    return;
  }
  FlushTable(*this, Files(), {.forceDataHeader = true, .forceBlobHeader = change.blob, .forceIndexHeader = change.index});
}

void TDataTable::FlushBuffers(bool flushToDisk) {
  RequireOpen();
  FlushTable(*this, Files(), {.forceDiskFlush = flushToDisk});
}

TBufferLookup TDataTable::TakeRecordSlot() {
  RequireOpen();
  if (readOnly_) Raise(kErrAccessDenied);
  TDataFileHeader& header = dataFile_->Header();
  // The table appends when the free chain is empty (firstFreeSlot is 0). This is decided before
  // GetBuffer, which may drop the caches.
  const std::uint32_t slot = SlotForNewRecord(header);
  const bool appended = header.firstFreeSlot == 0;
  const TBufferLookup lookup = dataFile_->GetBuffer(slot);
  // On a failed lookup the header stays untouched and the caller restarts its operation.
  if (!lookup.ok) return lookup;
  if (appended) {
    // The cache counted the appended slot in the next-slot number already.
    ++header.recordCount;
  } else {
    // A reused slot is unlinked from the free chain through the contents of its buffer.
    ClaimRecordSlot(header, lookup.buffer->Content());
  }
  MarkDataHeaderChanged(header);
  return lookup;
}

// --- Locks between users ---

bool TDataTable::BeginRead() {
  RequireOpen();
  // The depth grows on every call, even one that returns false, so each BeginRead needs an
  // EndRead. For example, a nested call moves the depth from 1 to 2 and takes nothing.
  if (readDepth_++ > 0 || locks_ == nullptr || writeDepth_ > 0) return false;
  try {
    readLockTaken_ = locks_->ReadLock();
    // The result is true only when the lock was taken, this table holds no table lock of its own,
    // and the reload found a change.
    return readLockTaken_ && !RecordLocks().TableLocked() && ReloadIfChanged();
  } catch (...) {
    // EndRead undoes the depth increment and releases any lock taken.
    EndRead();
    throw;
  }
}

void TDataTable::EndRead() {
  // An unmatched EndRead at depth 0 is ignored, and only the outermost EndRead releases the lock.
  if (readDepth_ == 0 || --readDepth_ > 0) return;
  readLockSuspended_ = false;
  if (!readLockTaken_) return;
  readLockTaken_ = false;
  locks_->ReadUnlock();
}

bool TDataTable::BeginWrite() {
  RequireOpen();
  // A read-only table raises before the depth is touched.
  if (readOnly_) Raise(kErrAccessDenied);
  if (writeDepth_++ > 0 || locks_ == nullptr || inTransaction_) return false;
  try {
    if (readLockTaken_) {
      // The read byte lies inside the region the write lock takes.
      locks_->ReadUnlock();
      readLockTaken_ = false;
      readLockSuspended_ = true;
    }
    writeLockTaken_ = locks_->WriteLock(true);
    return writeLockTaken_ && !RecordLocks().TableLocked() && ReloadIfChanged();
  } catch (...) {
    try {
      // EndWrite restores the suspended read lock. Its own error is swallowed in favour of the
      // first one.
      EndWrite();
    } catch (const EKuraEngineError&) {
      // The first failure is the one to report.
    }
    throw;
  }
}

bool TDataTable::EndWrite() {
  if (writeDepth_ == 0 || --writeDepth_ > 0) return false;
  if (writeLockTaken_) {
    writeLockTaken_ = false;
    locks_->WriteUnlock(true);
  }
  // The read lock is taken again only if BeginWrite gave it up, followed by a change check.
  if (!readLockSuspended_) return false;
  readLockSuspended_ = false;
  readLockTaken_ = locks_->ReadLock();
  return readLockTaken_ && ReloadIfChanged();
}

bool TDataTable::ReloadIfChanged() {
  RequireOpen();
  // A false result from ReadHeader is taken as no change, and the caches are kept. Otherwise each
  // file drops its cache and has its header re-read.
  if (!dataFile_->ReadHeader()) return false;
  dataFile_->DropAll();
  indexFile_->ReadIndexHeader();
  indexFile_->DropAll();
  if (blobFile_) {
    blobFile_->ReadHeader();
    blobFile_->DropAll();
  }
  return true;
}

bool TDataTable::CheckTableChanged() {
  // An exclusive table has no other users; a held table lock, read or write lock or
  // transaction already keeps other writers out since the last check.
  if (locks_ == nullptr || inTransaction_ || readDepth_ > 0 || writeDepth_ > 0 || TableLocked()) return false;
  // Inside an operation the read lock taken here stays held. operationRead_ records that
  // EndOperation owes the matching EndRead.
  if (operationDepth_ > 0) {
    operationRead_ = true;
    return BeginRead();
  }
  TLockScope readLock = TableReadLockScope(*locks_);
  const bool changed = ReloadIfChanged();
  readLock.Release();
  return changed;
}

void TDataTable::EndOperation() {
  // Only the outermost end of an operation that took the read lock releases it.
  if (operationDepth_ == 0 || --operationDepth_ > 0 || !operationRead_) return;
  operationRead_ = false;
  EndRead();
}

TRecordLocks& TDataTable::RecordLocks() {
  RequireOpen();
  // The settings are refreshed at each access, so a change to the session applies to the next
  // lock.
  lockSettings_ = Session().LockSettings();
  return *recordLocks_;
}

bool TDataTable::LockRecord(std::int32_t record) { return RecordLocks().LockRecord(record); }

void TDataTable::UnlockRecord(std::int32_t record) { RecordLocks().UnlockRecord(record); }

void TDataTable::UnlockAllRecords() { RecordLocks().UnlockAllRecords(); }

// On a closed table this returns false instead of raising; TableLocked does the same.
bool TDataTable::RecordLocked(std::int32_t record) const { return recordLocks_ && recordLocks_->RecordLocked(record); }

bool TDataTable::LockTable() { return RecordLocks().LockTable(); }

void TDataTable::UnlockTable() { RecordLocks().UnlockTable(); }

bool TDataTable::TableLocked() const { return recordLocks_ && recordLocks_->TableLocked(); }

bool TDataTable::LockSemaphore(std::int32_t semaphore) { return RecordLocks().LockSemaphore(semaphore); }

bool TDataTable::UnlockSemaphore(std::int32_t semaphore) { return RecordLocks().UnlockSemaphore(semaphore); }

// --- Transactions ---

void TDataTable::EnterTransaction() {
  RequireOpen();
  if (inTransaction_) return;
  // An exclusive table is flushed so that a rollback can re-read the files. A shared table takes
  // over other users' changes first.
  if (exclusive_) {
    // A rollback goes back to what the files hold.
    FlushTable(*this, Files(), {});
  } else {
    ReloadIfChanged();
  }
  inTransaction_ = true;
  recordLocks_->StartTransaction();
}

void TDataTable::WriteTransaction(bool flushToDisk) {
  RequireOpen();
  if (!inTransaction_) return;
  // The flush rule writes nothing inside a transaction.
  inTransaction_ = false;
  try {
    FlushTable(*this, Files(), {.forceDiskFlush = flushToDisk});
  } catch (...) {
    inTransaction_ = true;
    throw;
  }
  inTransaction_ = true;
}

void TDataTable::LeaveTransaction() {
  RequireOpen();
  if (!inTransaction_) return;
  inTransaction_ = false;
  recordLocks_->EndTransaction();
}

void TDataTable::RollbackTransaction() {
  RequireOpen();
  if (!inTransaction_) return;
  // Each file drops its cache before its header is re-read, so nothing cached from the transaction
  // survives.
  dataFile_->DropAll();
  dataFile_->ReadHeader();
  indexFile_->DropAll();
  indexFile_->ReadIndexHeader();
  if (blobFile_) {
    blobFile_->DropAll();
    blobFile_->ReadHeader();
  }
  LeaveTransaction();
}

// --- Header values ---

const TFieldDescriptor* TDataTable::FindField(std::uint16_t number) const { return FindFieldByNumber(Fields(), number); }

const TFieldDescriptor* TDataTable::FindField(std::string_view name) const { return FindFieldByName(Fields(), name); }

// Computed from the header without changing it.
std::uint32_t TDataTable::NextRecordID() const { return NextCounterValue(Header().lastRecordID); }

std::uint32_t TDataTable::NextAutoIncValue() const { return NextCounterValue(Header().lastAutoIncValue); }

std::uint32_t TDataTable::TakeBlobID() {
  TDataFileHeader& header = dataFile_->Header();
  // The stored value advances, and the header is marked changed, before the new identifier is
  // returned.
  header.lastBlobID = NextCounterValue(header.lastBlobID);
  MarkDataHeaderChanged(header);
  return header.lastBlobID;
}

void TDataTable::RaiseLastRecordID(std::int32_t value) {
  TDataFileHeader& header = dataFile_->Header();
  // The old value is kept so that the header is marked changed only when the value was actually
  // raised.
  const std::uint32_t before = header.lastRecordID;
  RaiseLastCounterValue(header.lastRecordID, value);
  if (header.lastRecordID != before) MarkDataHeaderChanged(header);
}

void TDataTable::RaiseLastAutoIncValue(std::int32_t value) {
  TDataFileHeader& header = dataFile_->Header();
  const std::uint32_t before = header.lastAutoIncValue;
  RaiseLastCounterValue(header.lastAutoIncValue, value);
  if (header.lastAutoIncValue != before) MarkDataHeaderChanged(header);
}

}  // namespace kura
