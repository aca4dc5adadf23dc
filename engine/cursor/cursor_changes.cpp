// Record changes: new records, inserts, updates, deletes and cancelled edits. Each change
// runs its before trigger, then under the table's write lock and the record's lock makes
// every check before the first write, writes the slot, the indexes, the full-text index
// and the BLOBs through the caches, commits, places the cursor and releases the locks;
// then the after trigger. A failure before the commit leaves nothing behind.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/index_maintenance.h"
#include "engine/cursor/record_constraints.h"
#include "engine/cursor/record_defaults.h"
#include "engine/cursor/text_index_maintenance.h"
#include "engine/storage/blobs/blob_slot.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_session.h"

namespace kura {

// One attempt of a change under the table's write lock (taken at construction, after
// which the cursor takes over what other users committed) and, once taken, the record's
// lock. Unless the change was committed, ending the attempt discards what it put into the
// caches. The locks are released in reverse order on every path.
class TDataCursor::TChangeScope {
 public:
  // The write lock is taken before Synchronise, so the cursor adopts other users' commits while
  // they are frozen. A constructor that throws gets no destructor call, so the lock must be
  // released here.
  explicit TChangeScope(TDataCursor& cursor) : cursor_(cursor), table_(*cursor.table_) {
    table_.BeginWrite();
    try {
      cursor_.Synchronise();
    } catch (...) {
      EndWriteQuietly();
      throw;
    }
  }
  // The destructor runs only on paths that never reached Finish, usually during an exception. It
  // must not throw there, so a failed record unlock is swallowed and the write lock is ended
  // quietly.
  ~TChangeScope() {
    if (finished_) return;
    if (!committed_) cursor_.DiscardChange(undo_);
    try {
      ReleaseRecord();
    } catch (...) {
      // The failure of the change is the one to report.
    }
    EndWriteQuietly();
  }
  TChangeScope(const TChangeScope&) = delete;
  TChangeScope& operator=(const TChangeScope&) = delete;

  // The record's lock for this attempt.
  void LockRecord(std::uint32_t slot) {
    // lockedRecord_ is set only after the lock was granted, so a refused lock is never released
    // later. Slot 0 serves as "no lock held".
    table_.LockRecord(static_cast<std::int32_t>(slot));
    lockedRecord_ = slot;
  }
  TChangeUndo& Undo() noexcept { return undo_; }
  // committed_ is set only after FlushChange returns; if the flush throws, the destructor still
  // discards the change from the caches.
  void Commit(const TTableChange& change) {
    table_.FlushChange(change);
    committed_ = true;
  }
  // Releases the record's lock, then the write lock; the first failure propagates.
  void Finish() {
    // finished_ is set first, so the destructor does nothing even if a release below throws. Both
    // releases are tried and the first failure wins.
    finished_ = true;
    std::exception_ptr failure;
    try {
      ReleaseRecord();
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      table_.EndWrite();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void ReleaseRecord() {
    if (lockedRecord_ == 0) return;
    const auto record = static_cast<std::int32_t>(lockedRecord_);
    // Cleared before the unlock, so an unlock that throws is not tried a second time from the
    // destructor.
    lockedRecord_ = 0;
    table_.UnlockRecord(record);
  }
  void EndWriteQuietly() noexcept {
    try {
      table_.EndWrite();
    } catch (...) {
      // The lock file view gives the lock back when it closes.
    }
  }

  TDataCursor& cursor_;
  TDataTable& table_;
  TChangeUndo undo_;
  std::uint32_t lockedRecord_ = 0;
  bool committed_ = false;
  bool finished_ = false;
};

// The attempt reports through `committed` whether its write reached the files. An EChangeAborted
// passes straight through without asking the handler again. Otherwise the handler decides: daAbort
// becomes EChangeAborted, daRetry runs the whole attempt again, trigger included, but only if
// nothing was committed, and any other answer rethrows the failure. For example, a unique-key
// refusal answered with daRetry reruns the attempt, while a failure after the commit is rethrown
// even when daRetry is the answer.
template <typename Attempt>
void TDataCursor::RunChange(TChangeErrorKind kind, std::span<std::uint8_t> record, std::int32_t recordNumber,
                            Attempt&& attempt) {
  for (;;) {
    bool committed = false;
    try {
      attempt(committed);
      return;
    } catch (const EChangeAborted&) {
      throw;
    } catch (...) {
      const TDataAction action = AskErrorHandler(kind, record, recordNumber);
      if (action == TDataAction::daAbort) throw EChangeAborted();
      // A change that was made is not made again.
      if (action != TDataAction::daRetry || committed) throw;
    }
  }
}

// --- New records and inserts ---

void TDataCursor::InitNewRecord(std::span<std::uint8_t> record) const {
  RequireOpen();
  RequireRecordSize(record);
  // Zero-filled first, so fields without a default start as zeros.
  std::fill(record.begin(), record.end(), 0);
  defaults_->Apply(record);
}

void TDataCursor::InsertRecord(std::span<std::uint8_t> record, const TInsertOptions& options) {
  RequireChangeRecord(record);
  // No slot exists yet, so the handler and the triggers get -1 as the record number.
  RunChange(TChangeErrorKind::ekInsert, record, -1, [&](bool& committed) {
    EndEdit();
    // The before-insert and after-insert triggers get a zero-filled old record of the caller's
    // size.
    const std::vector<std::uint8_t> none(record.size(), 0);
    CallTrigger(TTriggerKind::tkBeforeInsert, none, record, -1);
    // The copy is taken after the before trigger, so the trigger's changes to the record go into
    // the insert. The caller's buffer receives the stamped image only at the end of a successful
    // attempt.
    std::vector<std::uint8_t> image(record.begin(), record.end());
    TChangeScope change(*this);
    const std::uint32_t slot = WriteNewRecord(change, image, options);
    // WriteNewRecord commits before it returns, so any later failure, while placing the cursor or
    // releasing the locks, must not lead to a retry.
    committed = true;
    NoteRecordChanged(slot, image);
    if (options.reposition) {
      PlaceAfterChange(image, slot, false);
    } else {
      // The cursor keeps its place and takes the current stamps, so it does not treat its own
      // insert as another user's change.
      Resynchronise();
      stamps_ = StampsNow();
    }
    // The locks are released before the image is copied back and before the after trigger, so the
    // trigger runs with no lock held.
    change.Finish();
    std::copy(image.begin(), image.end(), record.begin());
    CallTrigger(TTriggerKind::tkAfterInsert, none, record, static_cast<std::int32_t>(slot));
  });
}

std::uint32_t TDataCursor::WriteNewRecord(TChangeScope& change, std::vector<std::uint8_t>& image,
                                          const TInsertOptions& options) {
  // Everything that can refuse the record comes before the first write.
  const bool autoIncAssigned = AssignCounters(image, options);
  CheckNewRecordBlobs(image, options.keepHeader);
  constraints_->Check(image);
  StampImage(image, options.computeHash);
  if (!options.skipUniqueCheck) indexes_->CheckUnique(image);

  // Under the write lock the slot must be available; a failed lookup means an invariant broke.
  const TBufferLookup lookup = table_->TakeRecordSlot();
  if (!lookup.ok) throw std::logic_error("the table changed under its write lock");
  TBufferPin pin(lookup.buffer);
  const std::uint32_t slot = pin->Number();
  TChangeUndo& undo = change.Undo();
  // If a later step fails and the caches hold earlier changes, this undo step returns the slot to
  // the free list and marks the header changed.
  undo.Add([this, slot] {
    const TBufferPin freed = PinSlot(slot);
    std::vector<std::uint8_t> bytes(freed->Content().begin(), freed->Content().end());
    ReleaseRecordSlot(table_->DataFile().Header(), slot, bytes);
    freed->SetContent(bytes);
    MarkDataHeaderChanged(table_->DataFile().Header());
  });
  if (!options.keepHeader) SetRecordLink(image, slot);
  // The new slot is locked before its keys enter the indexes.
  change.LockRecord(slot);
  const std::optional<std::int32_t> autoIncValue = TakeCounters(image, autoIncAssigned, undo);
  indexes_->InsertKeys(image, slot, undo);
  MaintainTextIndex(*table_, {}, image, slot);
  const bool blobsChanged = StoreBlobs(image, undo);
  // Only the first RecordSize bytes of the image go into the slot.
  pin->SetContent(std::span(image).first(fields_->RecordSize()));
  // The table writes only buffers nobody holds.
  pin.Release();
  change.Commit({.index = true, .blob = blobsChanged});
  // The session's last auto-increment value changes only once the insert is committed.
  if (autoIncValue) directory_.Session().SetLastAutoIncValue(*autoIncValue);
  return slot;
}

// Every auto-increment field left null gets the same next value; if the table's next value is 12
// and two such fields are null, both become 12. Fields the record filled are left alone. A fresh
// record ID is written unless IDs are kept. The return value tells TakeCounters to move the
// counter.
bool TDataCursor::AssignCounters(std::span<std::uint8_t> image, const TInsertOptions& options) const {
  bool assigned = false;
  if (!options.keepAutoInc) {
    const auto next = static_cast<std::int64_t>(table_->NextAutoIncValue());
    for (const std::uint16_t field : autoIncFields_) {
      if (!IsNullValue(fields_->GetField(field, image))) continue;
      fields_->SetField(field, image, next);
      assigned = true;
    }
  }
  if (!keepRecordIDs_) SetRecordID(image, static_cast<std::int32_t>(table_->NextRecordID()));
  return assigned;
}

void TDataCursor::SaveCounters(TChangeUndo& undo) {
  const TDataFileHeader& header = table_->DataFile().Header();
  // The header values are captured as they are now, so the undo puts both counters back as they
  // were before the change.
  undo.Add([this, lastRecordID = header.lastRecordID, lastAutoIncValue = header.lastAutoIncValue] {
    TDataFileHeader& restored = table_->DataFile().Header();
    restored.lastRecordID = lastRecordID;
    restored.lastAutoIncValue = lastAutoIncValue;
    MarkDataHeaderChanged(restored);
  });
}

// The return value is the value from the last auto-increment field that holds a number. With the
// header at 11, a record bringing 50 raises the counter to 50, while one bringing 5 leaves it at
// 11. A kept record ID can only raise lastRecordID; an ID the table assigned replaces it.
std::optional<std::int32_t> TDataCursor::TakeCounters(std::span<const std::uint8_t> image, bool autoIncAssigned,
                                                      TChangeUndo& undo) {
  SaveCounters(undo);
  TDataFileHeader& header = table_->DataFile().Header();
  // Values the table gave move its counter on even when they wrapped to 1; values the
  // record brought only raise it.
  if (autoIncAssigned) header.lastAutoIncValue = table_->NextAutoIncValue();
  std::optional<std::int32_t> autoIncValue;
  for (const std::uint16_t field : autoIncFields_) {
    const TFieldValue value = fields_->GetField(field, image);
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      autoIncValue = static_cast<std::int32_t>(*number);
      RaiseLastCounterValue(header.lastAutoIncValue, *autoIncValue);
    }
  }
  if (keepRecordIDs_) {
    RaiseLastCounterValue(header.lastRecordID, RecordIDOf(image));
  } else {
    header.lastRecordID = static_cast<std::uint32_t>(RecordIDOf(image));
  }
  MarkDataHeaderChanged(header);
  return autoIncValue;
}

void TDataCursor::StampImage(std::span<std::uint8_t> image, bool computeHash) const {
  // The live status is set before the hash is computed, so the hash covers the record as stored.
  image[kRecordStatusOffset] = kRecordStatusLive;
  if (computeHash) {
    SetRecordHash(image, ComputeRecordHash(image.first(fields_->RecordSize()), table_->Fields()));
  }
}

// --- Updates ---

void TDataCursor::UpdateRecord(std::span<std::uint8_t> record, const TUpdateOptions& options) {
  RequireChangeRecord(record);
  // The slot is fixed once, before any attempt, so a retry updates the same record. Raises
  // kErrNoCurrentRecord when the cursor has none.
  const std::uint32_t slot = CurrentSlot();
  RunChange(TChangeErrorKind::ekUpdate, record, static_cast<std::int32_t>(slot), [&](bool& committed) {
    // The edit base is the record as read when the edit began, or the current record when no edit
    // was begun. StoredForChange checks its hash against the stored record.
    const std::vector<std::uint8_t> before = EditBase();
    CallTrigger(TTriggerKind::tkBeforeUpdate, before, record, static_cast<std::int32_t>(slot));
    std::vector<std::uint8_t> image(record.begin(), record.end());
    TChangeScope change(*this);
    WriteUpdatedRecord(change, image, before, slot, options);
    committed = true;
    NoteRecordChanged(slot, image);
    EndEdit();
    // Releases the cursor's own edit lock, which outlives the change scope, only when the caller
    // asked for it and the lock is on this slot.
    if (options.unlock && lockedRecord_ == slot) ReleaseRecordLock();
    // With reposition the cursor follows the record's new key; otherwise it stays at the old key's
    // place, marked as a crack.
    PlaceAfterChange(options.reposition ? image : before, slot, !options.reposition);
    change.Finish();
    std::copy(image.begin(), image.end(), record.begin());
    CallTrigger(TTriggerKind::tkAfterUpdate, before, record, static_cast<std::int32_t>(slot));
  });
}

void TDataCursor::WriteUpdatedRecord(TChangeScope& change, std::vector<std::uint8_t>& image,
                                     std::span<const std::uint8_t> before, std::uint32_t slot,
                                     const TUpdateOptions& options) {
  std::vector<std::uint8_t> stored = StoredForChange(slot, before);
  // The pessimistic edit lock belongs to the cursor and outlives this change; a lock held on
  // another record is released first. Under optimistic locking a shared table locks the record
  // only for the scope's lifetime, and an exclusive one takes no record lock at all.
  if (table_->Session().LockProtocol() == TLockProtocol::lpPessimistic) {
    // The edit's lock, taken now when the edit took none.
    if (lockedRecord_ != slot) {
      ReleaseRecordLock();
      table_->LockRecord(static_cast<std::int32_t>(slot));
      lockedRecord_ = slot;
    }
  } else if (!mode_.exclusive) {
    change.LockRecord(slot);
  }
  SetRecordLink(image, slot);
  // The stored record ID is carried over unless the caller's IDs are kept.
  if (!keepRecordIDs_) SetRecordID(image, RecordIDOf(stored));
  // BLOB fields with no open image and no value given take the stored reference, so an untouched
  // BLOB keeps its chain.
  KeepStoredBlobs(image, stored);
  constraints_->Check(image);
  StampImage(image, true);
  if (!options.skipUniqueCheck) indexes_->CheckUnique(image, stored);

  TChangeUndo& undo = change.Undo();
  TBufferPin pin = PinSlot(slot);
  const std::size_t recordSize = fields_->RecordSize();
  // The undo step holds its own copy of the stored bytes and writes them back into the slot.
  undo.Add([this, slot, stored, recordSize] { PinSlot(slot)->SetContent(std::span(stored).first(recordSize)); });
  if (keepRecordIDs_) {
    SaveCounters(undo);
    table_->RaiseLastRecordID(RecordIDOf(image));
  }
  const bool keysChanged = indexes_->ReplaceKeys(stored, image, slot, undo);
  MaintainTextIndex(*table_, stored, image, slot);
  // StoreBlobs is called before the || is evaluated, so it runs even when a chain was freed.
  const bool chainsFreed = FreeBlobChains(stored, image, undo);
  const bool blobsChanged = StoreBlobs(image, undo) || chainsFreed;
  pin->SetContent(std::span(image).first(recordSize));
  pin.Release();
  // The index file is flushed only when some key actually changed.
  change.Commit({.index = keysChanged, .blob = blobsChanged});
}

// --- Deletes ---

void TDataCursor::DeleteRecord(std::span<const std::uint8_t> callersCopy) {
  RequireOpen();
  CheckRecordSpan(callersCopy);
  RequireWritable();
  const std::uint32_t slot = CurrentSlot();
  // The caller's copy, when one is given, is the image whose hash must match the stored record;
  // otherwise the cursor's current record is used.
  std::vector<std::uint8_t> record =
      callersCopy.empty() ? currentRecord_ : std::vector<std::uint8_t>(callersCopy.begin(), callersCopy.end());
  RunChange(TChangeErrorKind::ekDelete, record, static_cast<std::int32_t>(slot), [&](bool& committed) {
    std::vector<std::uint8_t> current = currentRecord_;
    // The before-delete trigger gets the current record as both its old and its new record.
    CallTrigger(TTriggerKind::tkBeforeDelete, current, current, static_cast<std::int32_t>(slot));
    TChangeScope change(*this);
    const std::vector<std::uint8_t> stored = WriteDeletion(change, record, slot);
    committed = true;
    // The edit, its lock and its BLOB images end with the record.
    if (lockedRecord_ == slot) ReleaseRecordLock();
    EndEdit();
    blobs_->FreeAllBlobs();
    NoteRecordChanged(slot, {});
    // The cursor settles at the deleted record's bookmark marked as a crack, so its next move
    // reaches a neighbour.
    PlaceAfterChange(stored, slot, true);
    change.Finish();
    // The after-delete trigger gets a zero-filled new record of the record's size.
    std::vector<std::uint8_t> empty(record.size(), 0);
    CallTrigger(TTriggerKind::tkAfterDelete, stored, empty, static_cast<std::int32_t>(slot));
  });
}

std::vector<std::uint8_t> TDataCursor::WriteDeletion(TChangeScope& change, std::span<const std::uint8_t> callersCopy,
                                                     std::uint32_t slot) {
  const std::vector<std::uint8_t> stored = StoredForChange(slot, callersCopy);
  // A lock the cursor already holds on this slot is reused; otherwise the scope takes it for the
  // change.
  if (lockedRecord_ != slot) change.LockRecord(slot);
  TChangeUndo& undo = change.Undo();
  indexes_->DeleteKeys(stored, slot, undo);
  MaintainTextIndex(*table_, stored, {}, slot);
  // The chains are freed and the slot released in a separate copy, so the record returned to the
  // trigger and the cursor placement stays as stored.
  std::vector<std::uint8_t> freed = stored;
  const bool chainsFreed = FreeBlobChains(freed, {}, undo);
  const std::span<std::uint8_t> bytes = std::span(freed).first(fields_->RecordSize());
  ReleaseRecordSlot(table_->DataFile().Header(), slot, bytes);
  PinSlot(slot)->SetContent(bytes);
  change.Commit({.index = true, .blob = chainsFreed});
  return stored;
}

// --- Edits ---

void TDataCursor::CancelEdit() {
  RequireOpen();
  // Only the pessimistic protocol took a lock when the edit began; the optimistic one has none to
  // release.
  if (table_->Session().LockProtocol() == TLockProtocol::lpPessimistic) ReleaseRecordLock();
  EndEdit();
  blobs_->FreeAllBlobs();
}

std::int32_t TDataCursor::LastAutoIncValue() const { return directory_.Session().LastAutoIncValue(); }

std::vector<std::uint8_t> TDataCursor::EditBase() const { return editBegun_ ? beforeRecord_ : currentRecord_; }

void TDataCursor::EndEdit() noexcept {
  // Zeroed in place, so the buffer keeps its size for the next edit.
  std::fill(beforeRecord_.begin(), beforeRecord_.end(), 0);
  editBegun_ = false;
}

// --- Shared steps ---

void TDataCursor::RequireWritable() const {
  if (ReadOnly()) Raise(kErrAccessDenied);
}

void TDataCursor::RequireChangeRecord(std::span<const std::uint8_t> record) const {
  RequireOpen();
  RequireRecordSize(record);
  RequireWritable();
}

std::uint32_t TDataCursor::CurrentSlot() const {
  // A non-zero state code means the cursor is not on a record.
  if (StateCode() != 0) Raise(kErrNoCurrentRecord);
  return position_.record;
}

std::vector<std::uint8_t> TDataCursor::StoredForChange(std::uint32_t slot, std::span<const std::uint8_t> callersCopy) {
  std::vector<std::uint8_t> stored = ReadSlotAfterChanges(slot);
  // An exclusive table skips the check. Otherwise a deleted slot, or a hash that differs from the
  // caller's copy, raises kErrRecordChanged, for example when another process has posted a new
  // count since this record was read.
  if (!mode_.exclusive && (IsDeletedSlot(stored) || RecordHashOf(stored) != RecordHashOf(callersCopy))) {
    Raise(kErrRecordChanged);
  }
  return stored;
}

TBufferPin TDataCursor::PinSlot(std::uint32_t slot) {
  const TBufferLookup lookup = table_->DataFile().GetBuffer(slot);
  if (!lookup.ok) throw std::logic_error("the table changed under its write lock");
  return TBufferPin(lookup.buffer);
}

// A new record may bring open BLOB images but no reference to a stored chain; any positive first
// block is refused. Records whose header is kept skip the check.
void TDataCursor::CheckNewRecordBlobs(std::span<const std::uint8_t> image, bool keepHeader) const {
  if (keepHeader) return;
  for (const TFieldDescriptor& field : fields_->Fields()) {
    if (!IsBlobType(field.type) || field.computed) continue;
    const std::int32_t reference = ReadBlobSlot(image, field).reference.firstBlock;
    if (reference > 0) Raise(kErrInvalidBlobOffset);
  }
}

void TDataCursor::KeepStoredBlobs(std::span<std::uint8_t> image, std::span<const std::uint8_t> stored) const {
  for (const TFieldDescriptor& field : fields_->Fields()) {
    if (!IsBlobType(field.type) || field.computed) continue;
    const TBlobSlot given = ReadBlobSlot(image, field);
    if (IsBlobHandle(given.reference.firstBlock) || !given.present) continue;
    WriteBlobSlot(image, field, ReadBlobSlot(stored, field));
  }
}

// With an empty image (a delete), every stored chain is freed. For an update, a chain survives
// when its field is kept or has an open image. Each freed chain makes the undo irreversible,
// because its deletion cannot be taken back step by step. Returns false at once when the table has
// no BLOB file.
bool TDataCursor::FreeBlobChains(std::span<std::uint8_t> stored, std::span<const std::uint8_t> image,
                                 TChangeUndo& undo) {
  if (table_->BlobFile() == nullptr) return false;
  bool freed = false;
  for (const TFieldDescriptor& field : fields_->Fields()) {
    if (!IsBlobType(field.type) || field.computed || ReadBlobSlot(stored, field).reference.firstBlock == 0) continue;
    if (!image.empty()) {
      // Kept, or replaced by an open image that StoreBlobs writes over the old chain.
      const TBlobSlot given = ReadBlobSlot(image, field);
      if (given.present || IsBlobHandle(given.reference.firstBlock)) continue;
    }
    undo.MarkIrreversible();
    blobs_->DeleteBlobChain(field, stored);
    freed = true;
  }
  return freed;
}

bool TDataCursor::StoreBlobs(std::span<std::uint8_t> image, TChangeUndo& undo) {
  // With no BLOB file or no open images there is nothing to store, and the undo stays reversible.
  if (table_->BlobFile() == nullptr || blobs_->Count() == 0) return false;
  undo.MarkIrreversible();
  return blobs_->StoreBlobs(image);
}

void TDataCursor::NoteRecordChanged(std::uint32_t slot, std::span<const std::uint8_t> record) {
  // The range's ordinals moved with the entries before them.
  if (indexOrder_ != nullptr) indexOrder_->FindBounds();
  if (!bitmapMode_) return;
  const auto number = static_cast<std::int32_t>(slot);
  // A record is visible only if it exists, lies in the active range and passes every active
  // filter. Every active filter is told of the change, even after an earlier one has already
  // hidden the record.
  bool visible = !record.empty() && (!RangeActive() || indexOrder_->InRange(indexOrder_->Index().KeyOf(record)));
  for (const auto& filter : filters_) {
    if (!filter->Active()) continue;
    filter->Note(FilterContext(), slot, record);
    visible = visible && filter->Result().Test(number);
  }
  // The visible set grows to cover the slot; slot 120 with a size of 100 sets the size to 120.
  if (number > visibleRecords_.Size()) visibleRecords_.SetSize(number);
  if (visible) {
    visibleRecords_.Include(number);
  } else {
    visibleRecords_.Exclude(number);
  }
  // The sorted key list is rebuilt after each change while a sorted order is in use.
  if (sortedOrder_) MakeSortedKeyList();
}

void TDataCursor::PlaceAfterChange(std::span<const std::uint8_t> record, std::uint32_t slot, bool markCrack) {
  Settle(Order().Find(Order().BookmarkOf(record, slot)), markCrack);
  // Taking the stamps now keeps the cursor from treating its own change as another user's.
  stamps_ = StampsNow();
}

void TDataCursor::DiscardChange(TChangeUndo& undo) noexcept {
  // Refused before its first write: there is nothing to take back, and the caller's BLOB
  // images stay for another attempt.
  if (undo.Empty()) return;
  // A shared table's caches hold nothing but this change; those of an exclusive table or
  // a transaction hold earlier changes too, which only undoing the steps keeps.
  const bool cachesHoldMore = table_->Exclusive() || table_->InTransaction();
  const bool blobsTouched = undo.Irreversible();
  const bool undone = cachesHoldMore && undo.Run();
  try {
    if (!undone) {
      // Images may have been half stored: they go, and records still holding their
      // handles are refused (9998) instead of pointing at chains that are gone.
      if (blobsTouched) blobs_->FreeAllBlobs();
      TDataFile& data = table_->DataFile();
      data.DropAll();
      data.ReadHeader();
      TIndexFile& index = table_->IndexFile();
      index.DropAll();
      index.ReadIndexHeader();
      if (TBlobFile* blob = table_->BlobFile()) {
        blob->DropAll();
        blob->ReadHeader();
      }
    }
    Resynchronise();
    stamps_ = StampsNow();
  } catch (...) {
    // The failure of the change is the one to report; the next operation resynchronises.
  }
}

// The cursor's own hooks take precedence over the engine's; with triggers disabled there are none
// at all.
const TChangeHooks* TDataCursor::ActiveHooks() const noexcept {
  if (!triggersEnabled_) return nullptr;
  return changeHooks_ != nullptr ? changeHooks_.get() : directory_.Engine().ChangeHooks().get();
}

void TDataCursor::CallTrigger(TTriggerKind kind, std::span<const std::uint8_t> oldRecord,
                              std::span<std::uint8_t> newRecord, std::int32_t recordNumber) {
  const TChangeHooks* hooks = ActiveHooks();
  // A missing hook set or an empty trigger skips the call.
  if (hooks == nullptr || !hooks->trigger) return;
  hooks->trigger(TTriggerCall{
      .kind = kind, .cursor = *this, .oldRecord = oldRecord, .newRecord = newRecord, .recordNumber = recordNumber});
}

TDataAction TDataCursor::AskErrorHandler(TChangeErrorKind kind, std::span<std::uint8_t> record,
                                         std::int32_t recordNumber) {
  const TChangeHooks* hooks = ActiveHooks();
  // With no handler the answer is daFail, which makes RunChange rethrow the failure. The call must
  // run inside a catch block, since std::current_exception supplies the error.
  if (hooks == nullptr || !hooks->error) return TDataAction::daFail;
  return hooks->error(TChangeErrorCall{.kind = kind,
                                              .cursor = *this,
                                              .error = std::current_exception(),
                                              .record = record,
                                              .recordNumber = recordNumber});
}

}  // namespace kura
