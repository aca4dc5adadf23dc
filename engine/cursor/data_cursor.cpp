/*
 * Implements the core of TDataCursor: attaching it to a table, choosing its order, keeping its
 * position in step with changes, and reading records onto the current position. The order is
 * either an index or natural physical order. Attach builds the per-table helpers from the table
 * and its fields, and CloseCursor resets them all whatever fails. Synchronise compares the data,
 * index and blob change counters with stamps_ to decide whether the visible records and the
 * position must be rebuilt. Moves go through Order(): Land steps from a candidate, TakeRecord
 * reads, filters and adopts a record, and Settle and MarkEnd set bof_, eof_ and crack_.
 */
#include "engine/cursor/data_cursor.h"

#include <algorithm>
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/index_maintenance.h"
#include "engine/cursor/natural_order.h"
#include "engine/cursor/record_constraints.h"
#include "engine/cursor/record_defaults.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/record_layout.h"

namespace kura {

// --- Opening and closing ---

TDataCursor::TDataCursor(TDataDirectory& directory) : directory_(directory) {}

// Closing from the destructor swallows any failure of the unlock or the table close.
TDataCursor::~TDataCursor() { CloseQuietly(); }

void TDataCursor::OpenCursor(std::string_view tableName, const TCursorOpenMode& mode) {
  if (IsOpen()) throw std::logic_error("the cursor is open already");
  // The table is opened first; from then on Attach is responsible for closing it, including when
  // setup fails.
  Attach(tableName, mode, directory_.OpenTable(tableName, mode.exclusive, mode.temporary, mode.checkHeaders));
}

void TDataCursor::CreateAndOpen(std::string_view tableName, const TTableDefinition& definition) {
  if (IsOpen()) throw std::logic_error("the cursor is open already");
  // A newly created table is always attached exclusively, with the definition's temporary flag.
  Attach(tableName, {.exclusive = true, .temporary = definition.temporary},
         directory_.CreateTable(tableName, definition));
}

void TDataCursor::Attach(std::string_view tableName, const TCursorOpenMode& mode, TDataTable& table) {
  tableName_ = tableName;
  mode_ = mode;
  table_ = &table;
  // Registering before the rest of setup lets the CloseQuietly in the catch take the normal close
  // path, which unregisters and closes the table.
  directory_.RegisterClient(*this);
  try {
    readOnlyFiles_ = table_->ReadOnly();
    TEngineErrors& errors = directory_.Engine().Errors();
    fields_ = std::make_unique<TRecordFields>(RecordFieldsOf(*table_));
    // Both buffers use the in-memory size, which is at least the stored RecordSize, since ReadSlot
    // reads only RecordSize bytes into such a buffer.
    currentRecord_.assign(fields_->InMemoryRecordSize(), 0);
    beforeRecord_.assign(fields_->InMemoryRecordSize(), 0);
    defaults_ = std::make_unique<TRecordDefaults>(*fields_, errors);
    constraints_ = std::make_unique<TRecordConstraints>(*fields_, errors);
    for (const TFieldDescriptor& field : fields_->Fields()) {
      if (IsAutoIncType(field.type, field.subtype) && !field.computed) {
        autoIncFields_.push_back(field.number);
      }
    }
    indexes_ = std::make_unique<TTableIndexes>(*table_, *fields_);
    blobOwner_ = std::make_unique<TTableBlobs>(*table_);
    blobs_ = std::make_unique<TOpenBlobs>(*blobOwner_);
    // The order must exist before the first rebuild, because RebuildVisibleRecords works through
    // the indexOrder_ that SelectIndex sets.
    SelectIndex(mode.naturalOrder ? kNaturalOrderSlot : kPrimaryIndexSlot);
    // The stamps are taken before the first read, so a change made during it is picked up by the
    // next Synchronise.
    stamps_ = StampsNow();
    Run([&] {
      RebuildVisibleRecords();
      MoveToEdge(true);
    });
  } catch (...) {
    CloseQuietly();
    throw;
  }
}

void TDataCursor::CloseCursor() {
  if (!IsOpen()) return;
  TDataTable& table = *table_;
  // TForget is destroyed at the end of the function, after CloseTable, and clears every member
  // whether the unlock or close threw or not.
  struct TForget {
    TDataCursor& cursor;
    ~TForget() {
      cursor.directory_.UnregisterClient(cursor);
      cursor.blobs_.reset();
      cursor.blobOwner_.reset();
      cursor.indexes_.reset();
      cursor.constraints_.reset();
      cursor.defaults_.reset();
      cursor.autoIncFields_.clear();
      cursor.editBegun_ = false;
      cursor.table_ = nullptr;
      cursor.sortedOrder_.reset();
      cursor.visibleOrder_.reset();
      cursor.filters_.clear();
      cursor.staleFilters_.clear();
      cursor.filterContext_.reset();
      cursor.order_.reset();
      cursor.indexOrder_ = nullptr;
      cursor.primaryIndex_.reset();
      cursor.fields_.reset();
      cursor.indexSlot_ = kNoIndexSlot;
      cursor.indexName_.clear();
      cursor.visibleRecords_.SetSize(0);
      cursor.SetEmpty();
    }
  } forget{*this};
  // If unlocking fails, the table is still closed before the error is passed on.
  try {
    ReleaseRecordLock();
  } catch (...) {
    directory_.CloseTable(table);
    throw;
  }
  directory_.CloseTable(table);
}

void TDataCursor::CloseQuietly() noexcept {
  try {
    CloseCursor();
  } catch (...) {
    // Closing is all that is left to do.
  }
}

TDataTable& TDataCursor::Table() const {
  RequireOpen();
  return *table_;
}

const TRecordFields& TDataCursor::Fields() const {
  RequireOpen();
  return *fields_;
}

// On a closed cursor this throws std::logic_error through Fields().
std::size_t TDataCursor::RecordSize() const { return Fields().InMemoryRecordSize(); }

void TDataCursor::RequireOpen() const {
  if (!IsOpen()) throw std::logic_error("the cursor is not open");
}

void TDataCursor::Raise(std::uint16_t code) const {
  // The open table's own name is used when there is one, otherwise the last name given to Attach.
  directory_.Engine().Errors().RaiseEngineError(code, {.table = table_ != nullptr ? table_->TableName() : tableName_});
}

void TDataCursor::CheckRecordSpan(std::span<const std::uint8_t> record) const {
  // An empty span is allowed and means the caller wants no copy; CopyOut skips it in the same way.
  if (!record.empty() && record.size() != currentRecord_.size()) {
    throw std::invalid_argument("a record buffer holds RecordSize() bytes");
  }
}

void TDataCursor::RequireRecordSize(std::span<const std::uint8_t> record) const {
  // Unlike CheckRecordSpan, an empty buffer is rejected here.
  if (record.size() != currentRecord_.size()) throw std::invalid_argument("a record buffer holds RecordSize() bytes");
}

void TDataCursor::CopyOut(std::span<std::uint8_t> record) const {
  if (!record.empty()) std::copy(currentRecord_.begin(), currentRecord_.end(), record.begin());
}

void TDataCursor::ReleaseRecordLock() {
  // 0 means no lock is held; the field is cleared before UnlockRecord, so a failing unlock is not
  // tried again on close.
  if (lockedRecord_ == 0) return;
  const auto record = static_cast<std::int32_t>(lockedRecord_);
  lockedRecord_ = 0;
  table_->UnlockRecord(record);
}

// --- Index selection ---

void TDataCursor::SelectIndex(std::uint8_t slot) {
  // The views refer to the order they were made for.
  sortedOrder_.reset();
  visibleOrder_.reset();
  if (slot == kNaturalOrderSlot) {
    order_ = std::make_unique<TNaturalOrder>(visibleRecords_);
    indexOrder_ = nullptr;
    // Natural order keeps a primary index, created once and reused on later switches.
    if (!primaryIndex_) primaryIndex_ = std::make_unique<TTableIndex>(*table_, *fields_, kPrimaryIndexSlot);
    indexName_.clear();
    bitmapMode_ = true;
  } else {
    // The index order owns its TTableIndex; indexOrder_ is a non-owning pointer to the same object
    // for index-only calls.
    auto order = std::make_unique<TIndexOrder>(std::make_unique<TTableIndex>(*table_, *fields_, slot));
    indexOrder_ = order.get();
    order_ = std::move(order);
    indexName_ = indexOrder_->Index().Descriptor().name;
    bitmapMode_ = false;
  }
  indexSlot_ = slot;
}

void TDataCursor::SetIndexByName(std::string_view name) {
  RequireOpen();
  const std::optional<std::uint8_t> slot = table_->IndexFile().FindIndex(name);
  // The error names both the table and the index that was not found.
  if (!slot) {
    directory_.Engine().Errors().RaiseEngineError(kErrInvalidIndexName,
                                                  {.table = table_->TableName(), .index = std::string(name)});
  }
  ChangeOrder(*slot);
}

void TDataCursor::SetNaturalOrder() {
  RequireOpen();
  ChangeOrder(kNaturalOrderSlot);
}

void TDataCursor::ChangeOrder(std::uint8_t slot) {
  // Selecting drops the views, so the visible records and the position are rebuilt for the new
  // order inside the same operation.
  Run([&] {
    SelectIndex(slot);
    RebuildVisibleRecords();
    Resynchronise();
  });
}

const TTableIndex* TDataCursor::ActiveIndex() const { return indexOrder_ != nullptr ? &indexOrder_->Index() : nullptr; }

// --- Synchronisation ---

TDataCursor::TReadScope::TReadScope(TDataCursor& cursor) {
  // A cursor that does not detect changes takes nothing; table_ stays null and the destructor does
  // nothing.
  if (!cursor.DetectsChanges()) return;
  table_ = cursor.table_;
  // Strict detection holds the table read lock for the scope; otherwise only an operation bracket
  // is taken.
  strict_ = table_->StrictChangeDetection();
  if (strict_) {
    table_->BeginRead();
  } else {
    table_->BeginOperation();
  }
}

TDataCursor::TReadScope::~TReadScope() {
  if (table_ == nullptr) return;
  if (strict_) {
    table_->EndRead();
  } else {
    table_->EndOperation();
  }
}

TDataCursor::TChangeStamps TDataCursor::StampsNow() const {
  const TBlobFile* blobFile = table_->BlobFile();
  // A table without a blob file reports 0 for the blob counter; any counter that differs from
  // stamps_ makes Synchronise rebuild.
  return {.data = table_->Header().prologue.changeCounter,
          .index = table_->IndexFile().Header().prologue.changeCounter,
          .blob = blobFile != nullptr ? blobFile->Header().prologue.changeCounter : 0};
}

TDataCursor::TPositionState TDataCursor::SavePosition() const {
  // currentRecord_ is copied, so RestorePosition can undo a move that has since overwritten it.
  return {.position = position_, .bof = bof_, .eof = eof_, .crack = crack_, .record = currentRecord_};
}

void TDataCursor::RestorePosition(TPositionState&& state) {
  position_ = state.position;
  bof_ = state.bof;
  eof_ = state.eof;
  crack_ = state.crack;
  currentRecord_ = std::move(state.record);
}

void TDataCursor::Synchronise() {
  if (!DetectsChanges()) return;
  const TChangeStamps now = StampsNow();
  // Equal counters mean nothing has changed since the last rebuild.
  if (now == stamps_) return;
  RebuildVisibleRecords();
  Resynchronise();
  // Taken only now: an interrupted resynchronisation is done again.
  stamps_ = now;
}

void TDataCursor::Refresh() {
  RequireOpen();
  if (DetectsChanges()) table_->CheckTableChanged();
  // The operation frame resynchronises when the headers moved.
  Run([] {});
}

TCursorOrder& TDataCursor::Order() const {
  // Views take precedence in turn: a sorted view over the visible view, and that over the base
  // order.
  if (sortedOrder_) return *sortedOrder_;
  if (visibleOrder_) return *visibleOrder_;
  return *order_;
}

void TDataCursor::RebuildVisibleRecords() {
  // Index bounds are found before the filters are evaluated, since Shows tests InRange against
  // them.
  if (indexOrder_ != nullptr) indexOrder_->FindBounds();
  EvaluateFilters(true);
}

void TDataCursor::Resynchronise() {
  // A cursor at either end, or empty, stays there.
  if (bof_ || eof_) return;
  // A crack left by an earlier resynchronisation stays while its record is there.
  const TCrack crack = crack_;
  // TakeRecord clears crack_, so the earlier crack is put back only when Settle reaches the same
  // record again; otherwise Settle marks a fresh crack on the side it landed.
  if (Settle(Order().Find(Order().BookmarkOf(currentRecord_, position_.record)), true)) crack_ = crack;
}

// --- Landing on records ---

std::vector<std::uint8_t> TDataCursor::ReadSlot(std::uint32_t slot, TReadAhead readAhead) {
  TDataFile& dataFile = table_->DataFile();
  // A slot the file does not have came from a damaged index.
  if (slot == 0 || slot > dataFile.SlotCount()) table_->IndexFile().RaiseCorruptBuffer();
  const TBufferLookup lookup = dataFile.GetBuffer(slot, readAhead);
  // A refused buffer means the headers changed; ETableChanged lets callers such as
  // ReadSlotAfterChanges try again.
  if (!lookup.ok) throw ETableChanged();
  const TBufferPin pin(lookup.buffer);
  std::vector<std::uint8_t> record(fields_->InMemoryRecordSize(), 0);
  // Only the stored RecordSize bytes come from the buffer; the rest of the in-memory record stays
  // zero until RecomputeFields runs.
  pin->GetContent(std::span(record).first(fields_->RecordSize()));
  fields_->RecomputeFields(record);
  return record;
}

std::vector<std::uint8_t> TDataCursor::ReadSlotAfterChanges(std::uint32_t slot) {
  for (;;) {
    try {
      return ReadSlot(slot, {});
    } catch (const ETableChanged&) {
      // The headers are fresh now: the next read takes the record from disk.
    }
  }
}

std::vector<std::uint8_t> TDataCursor::ReadRecord(const TOrderPosition& position, bool forward) {
  TDataFile& dataFile = table_->DataFile();
  // Read-ahead is planned only for an uncached slot inside the file; a slot past SlotCount skips
  // it, and ReadSlot then raises corruption.
  const bool missing = position.record <= dataFile.SlotCount() && dataFile.CachedBuffer(position.record) == nullptr;
  TReadAhead readAhead{};
  if (missing) {
    const std::uint32_t run = Order().ReadAheadRun(position, forward, dataFile.ReadAheadLimit());
    // A run of 1 is this record alone and counts nothing; a run of 5 counts 1 batch and 4 extra
    // records.
    if (run > 1) {
      readAhead = {.direction = forward ? TReadDirection::rdForward : TReadDirection::rdBackward, .count = run};
      ++readAhead_.batches;
      readAhead_.records += run - 1;
    }
  }
  std::vector<std::uint8_t> record = ReadSlot(position.record, readAhead);
  if (missing && scanning_) {
    // The read above took the table read lock and checked for changes for the rest of the
    // operation (or the session checks strictly): the records the scan reaches next come
    // with it, instead of each paying for its own check.
    const std::uint32_t preloaded =
        dataFile.Preload(Order().ScanAhead(position, forward, dataFile.ReadAheadLimit()));
    if (preloaded > 0) {
      ++readAhead_.batches;
      readAhead_.records += preloaded;
    }
  }
  return record;
}

bool TDataCursor::Passes(std::span<const std::uint8_t> record) { return !IsDeletedSlot(record); }

bool TDataCursor::Shows(std::span<const std::uint8_t> record, std::uint32_t slot) {
  if (!Passes(record)) return false;
  // The key is built from the record just read, so the range test uses its current field values.
  if (RangeActive() && !indexOrder_->InRange(indexOrder_->Index().KeyOf(record))) return false;
  return std::ranges::all_of(filters_, [&](const std::unique_ptr<TFilter>& filter) {
    // Inactive filters are skipped, so with no active filter every live, in-range record is shown.
    return !filter->Active() || filter->Passes(FilterContext(), record, slot);
  });
}

bool TDataCursor::TakeRecord(const TOrderPosition& position, bool forward) {
  std::vector<std::uint8_t> record = ReadRecord(position, forward);
  if (!Shows(record, position.record)) return false;
  currentRecord_ = std::move(record);
  position_ = position;
  bof_ = false;
  eof_ = false;
  crack_ = TCrack::ckNone;
  return true;
}

std::optional<bool> TDataCursor::Land(const TOrderPosition& candidate, bool forward, bool reverse) {
  TOrderPosition position = candidate;
  // Tries the given direction first; if reversing is allowed, it then steps the other way from the
  // candidate without trying the candidate again, and returns the direction that found a record.
  for (bool direction = forward;;) {
    for (; position.Valid(); position = Order().Step(position, direction)) {
      if (TakeRecord(position, direction)) return direction;
      Order().Forget(position);
    }
    // At most one reversal: the second pass, or an invalid candidate, ends with nullopt.
    if (!reverse || direction != forward || !candidate.Valid()) return std::nullopt;
    direction = !forward;
    position = Order().Step(candidate, direction);
  }
}

bool TDataCursor::Settle(const TOrderSeek& seek, bool markCrack) {
  // An exact or after seek lands forward, any other seek lands backward, and reversing is always
  // allowed.
  const std::optional<bool> landed = Land(seek.position, seek.exact || seek.after, true);
  if (!landed) {
    SetEmpty();
    return false;
  }
  const bool reached = seek.exact && position_.record == seek.position.record;
  // Landing forward marks ckBefore and landing backward marks ckAfter; an exact hit keeps the
  // ckNone that TakeRecord set.
  if (markCrack && !reached) crack_ = *landed ? TCrack::ckBefore : TCrack::ckAfter;
  return reached;
}

void TDataCursor::SetEmpty() {
  position_ = {};
  bof_ = true;
  eof_ = true;
  crack_ = TCrack::ckNone;
  std::fill(currentRecord_.begin(), currentRecord_.end(), 0);
}

void TDataCursor::MarkEnd(bool forward) {
  // With no valid position there is no record to stay on, so the cursor becomes empty.
  if (!position_.Valid()) {
    SetEmpty();
    return;
  }
  crack_ = TCrack::ckNone;
  // Forward ends at Eof and backward at Bof, keeping the record last read.
  eof_ = forward;
  bof_ = !forward;
}

std::uint16_t TDataCursor::EndCode(bool forward) { return forward ? kErrEndOfTable : kErrBeginningOfTable; }

}  // namespace kura
