/*
 * Manages one session's view of a directory's shared lock file. OpenLockFile either creates the
 * file under a scratch name and renames it into place, or opens the existing one shared, then
 * reads the table list whose order gives each table its slot. Lock and unlock methods take byte
 * ranges from TLockRegions through TryRange and ReleaseRange, which report success without
 * touching the file while lockingOff_ is set. The flags and directoryReadByte_ record what this
 * object holds, so that CloseLockFile can give everything back. FindOrAddTable refreshes the list
 * under the directory write lock, and when the name is new it appends it and rewrites the file
 * under the next version.
 */
#include "engine/storage/locks/data_directory_locks.h"

#include <unistd.h>

#include <algorithm>
#include <random>
#include <utility>

#include "engine/common/byte_codec.h"
#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/locks/lock_file_list.h"
#include "engine/storage/locks/lock_scope.h"

namespace kura {
namespace {

// A name beside the lock file that no other user picks at the same time.
std::string ScratchNameFor(const std::string& lockFilePath) {
  // The process id together with a random number keeps scratch names apart, both between processes
  // and between sessions of one process.
  std::random_device random;
  return lockFilePath + "." + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".tmp";
}

}  // namespace

TDataDirectoryLocks::TDataDirectoryLocks(TFileRegistry& registry, TEngineErrors& errors,
                                         const TCompressionHooks& compression, TSetup setup)
    : errors_(errors),
      setup_(std::move(setup)),
      regions_(setup_.largeFileSupport),
      file_(registry, errors, compression) {
  file_.SetFileName(setup_.lockFilePath);
  file_.SetInMemory(setup_.inMemory);
  file_.SetHidden(true);
}

TDataDirectoryLocks::~TDataDirectoryLocks() {
  CloseLockFile();
}

void TDataDirectoryLocks::OpenLockFile(const TTableNamesSupplier& tablesPresent) {
  // listBuilt records that this session wrote the list itself, so its in-memory tables already
  // match the file and no read is needed.
  bool listBuilt = false;
  if (!file_.Exists()) {
    listBuilt = CreateLockFile(tablesPresent());
    // Another user may have created it meanwhile; then its list is the one to use.
    if (!listBuilt && !file_.Exists()) {
      lockingOff_ = true;
      return;
    }
  }
  // This also runs when the file was created by another user meanwhile, or by this call.
  if (!OpenShared()) {
    lockingOff_ = true;
    return;
  }
  // A read-only lock file is still opened and its list read, but no range is ever taken on it.
  if (file_.ReadOnlyAttribute()) lockingOff_ = true;
  if (listBuilt) return;
  // The list is read under a directory read lock so that no writer rewrites it mid-read. That lock
  // is released before any close below, so a failed read leaves no byte held.
  TLockScope readLock = DirectoryReadLockScope(*this);
  bool readable = true;
  try {
    RefreshTableList();
  } catch (const EKuraEngineError&) {
    readable = false;
  }
  readLock.Release();
  if (!readable) {
    // A list that cannot be read gives no slots to share: the database becomes read-only.
    lockingOff_ = true;
    file_.Close();
  }
}

bool TDataDirectoryLocks::CreateLockFile(const std::vector<std::string>& presentNames) {
  // Only the first kMaxTableSlots names fit in the new list; any beyond that are left out of it.
  const std::size_t kept = std::min(presentNames.size(), static_cast<std::size_t>(TLockRegions::kMaxTableSlots));
  std::vector<std::string> names(presentNames.begin(), presentNames.begin() + static_cast<std::ptrdiff_t>(kept));
  const std::vector<std::uint8_t> entries = TLockFileList::EncodeEntries(names);
  // The tests show a freshly created file starting at version 1.
  const std::uint32_t version = TLockFileList::NextVersion(0);

  const std::string scratchName = ScratchNameFor(setup_.lockFilePath);
  // file_ points at the scratch name while the file is created and written. The failure path
  // restores the real name so that OpenShared opens the lock file.
  file_.SetFileName(scratchName);
  bool created = false;
  try {
    file_.Create();
    created = true;
    // The header and entries are flushed and the file closed before the rename, so the file is
    // complete on disk before it appears under its real name.
    file_.WriteBuffer(TLockFileList::EncodeHeader(version, entries.size()));
    file_.WriteBuffer(entries);
    file_.FlushToDisk();
    file_.Close();
    // Never replaces a lock file that another user created meanwhile.
    file_.Rename(setup_.lockFilePath);
  } catch (const EKuraEngineError&) {
    file_.Close();
    // Only a file this call created is deleted; if Create itself failed there is nothing to
    // remove.
    if (created) {
      try {
        file_.Delete();
      } catch (const EKuraEngineError&) {
        // A stray scratch file harms no one.
      }
    }
    file_.SetFileName(setup_.lockFilePath);
    return false;
  }
  // Slots are given in the same order as the names were written.
  for (std::string& name : names) AppendTable(std::move(name));
  listVersion_ = version;
  return true;
}

bool TDataDirectoryLocks::OpenShared() {
  // The file is opened non-exclusive so that other sessions and processes can open it too. A
  // failed open is retried as kOpenRetry says before locking is turned off.
  file_.SetExclusive(false);
  return RetryLock(kOpenRetry, [this] {
    try {
      file_.Open();
      return true;
    } catch (const EKuraEngineError&) {
      return false;
    }
  });
}

void TDataDirectoryLocks::CloseLockFile() noexcept {
  // Table locks are released first, then the directory and whole-database ranges. Return values
  // are ignored, and the flags are cleared whether or not each release succeeded.
  for (const auto& table : tables_) table->ReleaseAll();
  if (directoryReadByte_ != 0) ReleaseRange(regions_.DirectoryReadByte(directoryReadByte_));
  if (directoryWriteLocked_) ReleaseRange(regions_.DirectoryRegion());
  if (allTransactionsLocked_) ReleaseRange(regions_.AllTransactionBytes());
  if (allTablesWriteLocked_) ReleaseRange(regions_.AllTableRegions());
  directoryReadByte_ = 0;
  directoryWriteLocked_ = false;
  allTransactionsLocked_ = false;
  allTablesWriteLocked_ = false;
  file_.Close();
}

bool TDataDirectoryLocks::TryRange(const TLockRange& range) {
  // With locking off the || short-circuits, so the file is never touched.
  return lockingOff_ || file_.LockRange(true, range.length, range.offset);
}

bool TDataDirectoryLocks::ReleaseRange(const TLockRange& range) {
  return lockingOff_ || file_.UnlockRange(true, range.length, range.offset);
}

void TDataDirectoryLocks::LockWithRetries(const TLockRetryRule& rule, const TLockRange& range, std::uint16_t code) {
  if (!RetryLock(rule, [&] { return TryRange(range); })) RaiseDatabaseError(code);
}

void TDataDirectoryLocks::UnlockOrRaise(const TLockRange& range, std::uint16_t code) {
  if (!ReleaseRange(range)) RaiseDatabaseError(code);
}

void TDataDirectoryLocks::RaiseDatabaseError(std::uint16_t code) const {
  errors_.RaiseEngineError(code, {.database = setup_.databaseName});
}

bool TDataDirectoryLocks::DirectoryReadLock() {
  // A session already holding either directory lock gets false instead of a second byte.
  if (directoryReadByte_ != 0 || directoryWriteLocked_) return false;
  std::int32_t byte = 0;
  // Each attempt picks a fresh byte through readBytes_, so a retry may land on a byte no other
  // reader holds. The byte that succeeded is kept for the unlock.
  const bool locked = RetryLock(setup_.settings.directory, [&] {
    byte = readBytes_.Next();
    return TryRange(regions_.DirectoryReadByte(byte));
  });
  if (!locked) RaiseDatabaseError(kErrReadLockDatabase);
  directoryReadByte_ = byte;
  return true;
}

void TDataDirectoryLocks::DirectoryReadUnlock() {
  if (directoryReadByte_ == 0) return;
  UnlockOrRaise(regions_.DirectoryReadByte(directoryReadByte_), kErrReadUnlockDatabase);
  directoryReadByte_ = 0;
}

bool TDataDirectoryLocks::DirectoryWriteLock() {
  if (directoryWriteLocked_) return false;
  LockWithRetries(setup_.settings.directory, regions_.DirectoryRegion(), kErrWriteLockDatabase);
  directoryWriteLocked_ = true;
  return true;
}

void TDataDirectoryLocks::DirectoryWriteUnlock() {
  if (!directoryWriteLocked_) return;
  UnlockOrRaise(regions_.DirectoryRegion(), kErrWriteUnlockDatabase);
  directoryWriteLocked_ = false;
}

void TDataDirectoryLocks::RefreshTableList() {
  if (!file_.IsOpen()) return;
  std::uint8_t header[TLockFileList::kHeaderSize] = {};
  file_.SeekTo(TSeekOrigin::soBeginning, 0);
  // A file too short for a header (emptied by hand) holds no tables yet.
  if (file_.ReadBuffer(header, true) < static_cast<std::int64_t>(sizeof header)) return;
  // Version, then length, both little-endian.
  const auto version = ReadLE<std::uint32_t>(header);
  // An unchanged version means the cached list is current, so nothing more is read.
  if (version == listVersion_) return;
  const auto length = ReadLE<std::uint32_t>(header + TLockFileList::kLengthOffset);
  // The stored length counts the header bytes up to the length field as well as the entries. A
  // length of 10 therefore leaves 6 entry bytes, one entry for "alpha".
  const std::int64_t entriesSize = std::int64_t{length} - static_cast<std::int64_t>(TLockFileList::kLengthOffset);
  // A negative size raises a read error before any buffer is allocated, for example a length of 3
  // that gives -1. So does a size running past the rest of the file, for example a length of
  // 0xFFFFFFFF.
  if (entriesSize < 0 || entriesSize > file_.GetSize() - static_cast<std::int64_t>(sizeof header)) {
    file_.RaiseFileError(kErrReadError);
  }
  std::vector<std::uint8_t> entries(static_cast<std::size_t>(entriesSize));
  file_.ReadBuffer(entries);
  const auto names = TLockFileList::DecodeEntries(entries);
  // A list that cannot be decoded, or that holds more names than there are slots, is rejected the
  // same way.
  if (!names || names->size() > static_cast<std::size_t>(TLockRegions::kMaxTableSlots)) {
    file_.RaiseFileError(kErrReadError);
  }
  // Tables already known keep their slots; only names past the current count are appended, so the
  // list is treated as append-only.
  for (std::size_t slot = tables_.size(); slot < names->size(); ++slot) AppendTable((*names)[slot]);
  listVersion_ = version;
}

void TDataDirectoryLocks::WriteTableList() {
  // The version advances even with locking off, when only the file write is skipped.
  const std::uint32_t version = TLockFileList::NextVersion(listVersion_);
  if (!lockingOff_) {
    const std::vector<std::uint8_t> entries = TLockFileList::EncodeEntries(TableNames());
    file_.SeekTo(TSeekOrigin::soBeginning, 0);
    file_.WriteBuffer(TLockFileList::EncodeHeader(version, entries.size()));
    file_.WriteBuffer(entries);
    file_.FlushToDisk();
  }
  listVersion_ = version;
}

TDataTableLocks& TDataDirectoryLocks::FindOrAddTable(std::string_view name) {
  // Holding the write lock across the refresh and the append keeps two sessions from appending
  // different names into the same slot. The scope releases the lock if AddTable throws.
  TLockScope writeLock = DirectoryWriteLockScope(*this);
  RefreshTableList();
  const auto found = std::find_if(tables_.begin(), tables_.end(),
                                  [name](const auto& table) { return SameNameIgnoringCase(table->Name(), name); });
  TDataTableLocks& table = found != tables_.end() ? **found : AddTable(name);
  writeLock.Release();
  return table;
}

TDataTableLocks& TDataDirectoryLocks::AddTable(std::string_view name) {
  // The check runs before appending, so a full list raises without changing tables_; with 4096
  // slots taken, the next name is refused.
  if (tables_.size() == static_cast<std::size_t>(TLockRegions::kMaxTableSlots)) RaiseDatabaseError(kErrDatabaseFull);
  TDataTableLocks& table = AppendTable(std::string(name));
  try {
    WriteTableList();
  } catch (...) {
    // Not on disk, so not a slot: forget it and read the whole list afresh next time.
    tables_.pop_back();
    listVersion_ = 0;
    throw;
  }
  return table;
}

TDataTableLocks& TDataDirectoryLocks::AppendTable(std::string name) {
  // Slots count from 1, so the new table's slot equals the count after appending.
  const auto slot = static_cast<std::int32_t>(tables_.size()) + 1;
  return *tables_.emplace_back(std::make_unique<TDataTableLocks>(*this, slot, std::move(name)));
}

std::vector<std::string> TDataDirectoryLocks::TableNames() const {
  std::vector<std::string> names;
  names.reserve(tables_.size());
  for (const auto& table : tables_) names.push_back(table->Name());
  return names;
}

// Both whole-database locks raise kErrTransactionLock when refused, but they retry by different
// rules: tableTrans here, and tableWrite for the table regions.
void TDataDirectoryLocks::LockAllTransactions() {
  if (allTransactionsLocked_) return;
  LockWithRetries(setup_.settings.tableTrans, regions_.AllTransactionBytes(), kErrTransactionLock);
  allTransactionsLocked_ = true;
}

void TDataDirectoryLocks::UnlockAllTransactions() {
  if (!allTransactionsLocked_) return;
  UnlockOrRaise(regions_.AllTransactionBytes(), kErrTransactionUnlock);
  allTransactionsLocked_ = false;
}

void TDataDirectoryLocks::WriteLockAllTables() {
  if (allTablesWriteLocked_) return;
  LockWithRetries(setup_.settings.tableWrite, regions_.AllTableRegions(), kErrTransactionLock);
  allTablesWriteLocked_ = true;
}

void TDataDirectoryLocks::WriteUnlockAllTables() {
  if (!allTablesWriteLocked_) return;
  UnlockOrRaise(regions_.AllTableRegions(), kErrTransactionUnlock);
  allTablesWriteLocked_ = false;
}

}  // namespace kura
