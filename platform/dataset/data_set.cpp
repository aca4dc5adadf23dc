/*
 * Implements a cursor-backed dataset that holds a ring of record buffers around its active record
 * and tells its data sources' links of every change. Navigation reads records through GetRecord
 * into a spare buffer and rotates it into the ring, recording the ring's shift in ringShift_.
 * Resync rebuilds the ring around the underlying cursor after jumps and changes. Edits move
 * between browse, edit, insert and set-key states through CheckBrowseMode, with Notify hooks
 * around each step. The ring's size follows the largest link.
 */
#include "platform/dataset/data_set.h"

#include <algorithm>

#include "platform/dataset/data_link.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"
#include "platform/dataset/typed_fields.h"
#include "platform/text/name_compare.h"

namespace kura::platform {

TDataSet::TDataSet() : fieldDefs_(std::make_unique<TFieldDefs>()) {}

TDataSet::~TDataSet() {
  // Iterating over a copy keeps the loop valid if a notified link changes the list of sources.
  const std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* source : sources) {
    source->dataSet_ = nullptr;
    source->NotifyLinksOfState();
  }
}

// --- Opening and closing

void TDataSet::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    OpenCursor();
    return;
  }
  Notify(BeforeClose);
  // Cancel drops any pending edit or insert before the cursor closes.
  Cancel();
  CloseCursor();
  Notify(AfterClose);
}

void TDataSet::OpenCursor() {
  Notify(BeforeOpen);
  try {
    InternalOpen();
    // The ring has one buffer per held record plus a spare at index recordCount_, into which
    // GetRecord reads before the ring rotates. A bufferCount_ of 3 gives 4 buffers.
    buffers_.assign(bufferCount_ + 1, std::vector<std::uint8_t>(RecordBufferSize(), 0));
    state_ = TDataSetState::dsBrowse;
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    eof_ = recordCount_ == 0;
  } catch (...) {
    CloseCursor();
    throw;
  }
  DataEvent(TDataEvent::deUpdateState);
  Notify(AfterOpen);
}

void TDataSet::CloseCursor() {
  const bool wasActive = Active();
  state_ = TDataSetState::dsInactive;
  modified_ = false;
  ClearBuffers();
  buffers_.clear();
  // Fields made by CreateFieldsFromDefs go away with the cursor; fields added through AddField
  // stay, bound to field number 0.
  if (defaultFields_) {
    fields_.clear();
    defaultFields_ = false;
  }
  for (const auto& field : fields_) field->Bind(0, field->DataType(), field->Size());
  if (wasActive) DataEvent(TDataEvent::deUpdateState);
  InternalClose();
}

void TDataSet::CheckActive() const {
  if (!Active()) RaiseDatabaseError(kMsgDataSetClosed);
}

void TDataSet::CheckCanModify() const {
  if (!GetCanModify()) RaiseDatabaseError(kMsgDataSetReadOnly);
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  DataEvent(TDataEvent::deUpdateState);
}

// Switches the state without telling links, and hands back the old state for the caller to
// restore.
TDataSetState TDataSet::SetTempState(TDataSetState state) noexcept {
  const TDataSetState old = state_;
  state_ = state;
  return old;
}

// --- Fields

TField* TDataSet::FindField(std::string_view name) const noexcept {
  for (const auto& field : fields_) {
    if (SameNameIgnoringCase(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) RaiseDatabaseError(kMsgFieldNotFound, name);
  return *field;
}

TField& TDataSet::AddField(std::unique_ptr<TField> field) {
  if (Active()) RaiseDatabaseError(kMsgDataSetOpen);
  field->Attach(this, fields_.size());
  fields_.push_back(std::move(field));
  return *fields_.back();
}

void TDataSet::CreateFieldsFromDefs() {
  if (!fields_.empty()) {
    for (const auto& field : fields_) {
      const TFieldDef& def = fieldDefs_->Find(field->FieldName());
      // When fields were added beforehand, each is bound to the def of its name and must suit that
      // def's type. Otherwise a field is made for each def whose type yields one.
      if (!field->SuitsType(def.DataType())) RaiseDatabaseError(kMsgFieldKindMismatch, field->FieldName());
      field->Bind(def.FieldNo(), def.DataType(), def.Size());
    }
    return;
  }
  for (std::size_t i = 0; i < fieldDefs_->Count(); ++i) {
    const TFieldDef& def = (*fieldDefs_)[i];
    std::unique_ptr<TField> field = CreateFieldOfType(def.DataType());
    if (field == nullptr) continue;
    field->SetFieldName(def.Name());
    field->SetRequired(def.Required());
    field->SetReadOnly((def.Attributes() & kFieldAttributeReadOnly) != 0);
    field->Bind(def.FieldNo(), def.DataType(), def.Size());
    field->Attach(this, fields_.size());
    fields_.push_back(std::move(field));
  }
  defaultFields_ = true;
}

void TDataSet::NotifyFieldChange(TField& field) {
  modified_ = true;
  // The field's address travels as the integer info, and TDataLink casts it back.
  DataEvent(TDataEvent::deFieldChange, reinterpret_cast<std::intptr_t>(&field));
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  // A handler may detach its source meanwhile.
  const std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* source : sources) source->DataEvent(event, info);
}

// --- The ring of record buffers

std::span<std::uint8_t> TDataSet::ActiveBuffer() noexcept {
  // With no held record this gives an empty span rather than buffer 0.
  if (recordCount_ == 0) return {};
  return buffers_[static_cast<std::size_t>(activeRecord_)];
}

void TDataSet::ClearBuffers() noexcept {
  recordCount_ = 0;
  activeRecord_ = 0;
  // -1 means the underlying cursor is not known to sit on any held buffer.
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::UpdateCursorPos() {
  // Moves the underlying cursor to the active record only when it sits somewhere else.
  if (recordCount_ > 0 && currentRecord_ != activeRecord_) {
    InternalSetToRecord(buffers_[static_cast<std::size_t>(activeRecord_)]);
    currentRecord_ = activeRecord_;
  }
}

bool TDataSet::GetNextRecord() {
  // The next record is read from the last held one, so the cursor goes there first.
  if (recordCount_ > 0 && currentRecord_ != recordCount_ - 1) {
    InternalSetToRecord(buffers_[static_cast<std::size_t>(recordCount_ - 1)]);
  }
  const auto count = static_cast<std::size_t>(recordCount_);
  if (GetRecord(buffers_[count], TGetMode::gmNext, true) != TGetResult::grOK) {
    currentRecord_ = -1;
    return false;
  }
  // Example: with A B C held, N in the spare and bufferCount_ 3, the rotation gives B C N A. A
  // becomes the spare, and every index falls by one, the active one included.
  if (count == bufferCount_) {
    // The first held record makes room for the new last one.
    std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.begin() + static_cast<std::ptrdiff_t>(count + 1));
    --activeRecord_;
    --ringShift_;
  } else {
    ++recordCount_;
  }
  currentRecord_ = recordCount_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0 && currentRecord_ != 0) InternalSetToRecord(buffers_[0]);
  const auto count = static_cast<std::size_t>(recordCount_);
  if (GetRecord(buffers_[count], TGetMode::gmPrior, true) != TGetResult::grOK) {
    currentRecord_ = -1;
    return false;
  }
  // The new record goes in front; when the ring is full the last held one drops out.
  std::rotate(buffers_.begin(), buffers_.begin() + static_cast<std::ptrdiff_t>(count),
              buffers_.begin() + static_cast<std::ptrdiff_t>(count + 1));
  // An empty ring gets its first record at index 0, where the active index already points.
  // Otherwise the held indexes and ringShift_ rise by one: with A B C held and N read, N A B C
  // leaves C in the spare.
  if (count > 0) {
    ++activeRecord_;
    ++ringShift_;
  }
  if (count < bufferCount_) ++recordCount_;
  currentRecord_ = 0;
  return true;
}

void TDataSet::GetNextRecords() {
  while (static_cast<std::size_t>(recordCount_) < bufferCount_ && GetNextRecord()) {
  }
}

void TDataSet::GetPriorRecords() {
  while (static_cast<std::size_t>(recordCount_) < bufferCount_ && GetPriorRecord()) {
  }
}

void TDataSet::Resync() {
  const std::int32_t wanted = activeRecord_;
  ClearBuffers();
  std::span<std::uint8_t> first = buffers_[0];
  // The ring is rebuilt from the cursor's own record, else the next one, else the prior one; when
  // none of these exists the dataset stays empty.
  if (GetRecord(first, TGetMode::gmCurrent, false) == TGetResult::grOK ||
      GetRecord(first, TGetMode::gmNext, false) == TGetResult::grOK ||
      GetRecord(first, TGetMode::gmPrior, false) == TGetResult::grOK) {
    recordCount_ = 1;
    currentRecord_ = 0;
    // Prior records are read until the active record is back at its old index, then the rest of
    // the ring fills after it.
    while (activeRecord_ < wanted && GetPriorRecord()) {
    }
    GetNextRecords();
    bof_ = false;
    eof_ = false;
  }
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::ReallocateBuffers() {
  buffers_.assign(bufferCount_ + 1, std::vector<std::uint8_t>(RecordBufferSize(), 0));
  Resync();
}

void TDataSet::UpdateBufferCount() {
  std::size_t count = 1;
  for (const TDataSource* source : dataSources_) {
    // The ring is as large as the largest link of any source, and holds at least 1 record.
    for (const TDataLink* link : source->links_) count = std::max(count, static_cast<std::size_t>(link->BufferCount()));
  }
  if (count == bufferCount_) return;
  if (!Active()) {
    bufferCount_ = count;
    return;
  }
  // Pending edits are settled and the cursor is put on the active record before the ring changes,
  // so that Resync rebuilds around that record.
  CheckBrowseMode();
  UpdateCursorPos();
  bufferCount_ = count;
  buffers_.resize(bufferCount_ + 1, std::vector<std::uint8_t>(RecordBufferSize(), 0));
  // Keeps the active index inside the new ring: active index 4 in a ring shrunk to 3 becomes 2.
  activeRecord_ = std::min(activeRecord_, static_cast<std::int32_t>(bufferCount_) - 1);
  Resync();
}

void TDataSet::AddDataSource(TDataSource& source) {
  dataSources_.push_back(&source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource& source) noexcept {
  std::erase(dataSources_, &source);
}

// --- Navigation

void TDataSet::First() {
  CheckBrowseMode();
  Notify(BeforeScroll);
  ClearBuffers();
  InternalFirst();
  GetNextRecords();
  eof_ = recordCount_ == 0;
  DataEvent(TDataEvent::deDataSetChange);
  Notify(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Notify(BeforeScroll);
  ClearBuffers();
  InternalLast();
  GetPriorRecords();
  // Records are read backwards from the end, so the last one lands at the ring's end and becomes
  // active; with no records the active index stays 0 and bof_ is set.
  activeRecord_ = std::max(recordCount_ - 1, 0);
  bof_ = recordCount_ == 0;
  DataEvent(TDataEvent::deDataSetChange);
  Notify(AfterScroll);
}

std::int32_t TDataSet::MoveBy(std::int32_t distance) {
  CheckBrowseMode();
  // With an empty dataset or a zero distance nothing moves and no scroll event fires.
  if (distance == 0 || recordCount_ == 0) return 0;
  Notify(BeforeScroll);
  bof_ = false;
  eof_ = false;
  // ringShift_ adds up the shifts from each GetNextRecord and GetPriorRecord in this move, and the
  // total goes to links as the scroll's info.
  ringShift_ = 0;
  std::int32_t moved = 0;
  // The active index moves within the ring first and reads a record only at the ring's end. The
  // steps taken are returned, negative when going back: with 2 records after the active one,
  // MoveBy(5) returns 2 and sets eof_.
  for (; distance > 0; --distance, ++moved) {
    if (activeRecord_ < recordCount_ - 1) {
      ++activeRecord_;
    } else if (GetNextRecord()) {
      activeRecord_ = recordCount_ - 1;
    } else {
      eof_ = true;
      break;
    }
  }
  for (; distance < 0; ++distance, --moved) {
    if (activeRecord_ > 0) {
      --activeRecord_;
    } else if (GetPriorRecord()) {
      activeRecord_ = 0;
    } else {
      bof_ = true;
      break;
    }
  }
  DataEvent(TDataEvent::deDataSetScroll, ringShift_);
  Notify(AfterScroll);
  return moved;
}

std::int32_t TDataSet::RecordCount() {
  CheckActive();
  return GetRecordCount();
}

std::int32_t TDataSet::RecNo() {
  CheckActive();
  return GetRecNo();
}

void TDataSet::SetRecNo(std::int32_t number) {
  CheckBrowseMode();
  Notify(BeforeScroll);
  SetRecNoTo(number);
  Resync();
  Notify(AfterScroll);
}

TBookmark TDataSet::GetBookmark() {
  CheckActive();
  if (recordCount_ == 0) return {};
  return GetBookmarkData(ActiveBuffer());
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  Notify(BeforeScroll);
  InternalGotoBookmark(bookmark);
  Resync();
  Notify(AfterScroll);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // The cursor goes to the active record first, so the refreshed ring is rebuilt around it.
  UpdateCursorPos();
  InternalRefresh();
  Resync();
}

// --- Changes

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Set-key state always ends by keeping the key. Edit or insert state posts when a field changed
  // and cancels otherwise.
  if (state_ == TDataSetState::dsSetKey) {
    Post();
    return;
  }
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  CheckBrowseMode();
  // Editing an empty dataset starts an append instead.
  if (recordCount_ == 0) {
    Append();
    return;
  }
  CheckCanModify();
  Notify(BeforeEdit);
  UpdateCursorPos();
  InternalEdit();
  SetState(TDataSetState::dsEdit);
  modified_ = false;
  DataEvent(TDataEvent::deRecordChange);
  Notify(AfterEdit);
}

void TDataSet::Insert() { BeginInsertAppend(false); }

void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::BeginInsertAppend(bool append) {
  CheckBrowseMode();
  CheckCanModify();
  Notify(BeforeInsert);
  Notify(BeforeScroll);
  ringShift_ = 0;
  if (append || recordCount_ == 0) {
    // The last records stay in view, the new one after them.
    ClearBuffers();
    InternalLast();
    GetPriorRecords();
    // With a full ring, the rotation drops the first held record into the spare slot and brings
    // the spare to the end for the new record. The cursor then matches no held index, so it is set
    // to -1. Otherwise the spare becomes the next index.
    if (static_cast<std::size_t>(recordCount_) == bufferCount_) {
      std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.begin() + recordCount_ + 1);
      currentRecord_ = -1;
    } else {
      ++recordCount_;
    }
    activeRecord_ = recordCount_ - 1;
    eof_ = true;
  } else {
    // The new record takes the active place; the cursor stays on the record it precedes.
    UpdateCursorPos();
    // The spare moves to the active index, and the records from there on shift back one place; in
    // a full ring the last of them becomes the spare. With A B C held, active index 1 and N in the
    // spare, the result is A N B C.
    std::rotate(buffers_.begin() + activeRecord_, buffers_.begin() + recordCount_,
                buffers_.begin() + recordCount_ + 1);
    if (static_cast<std::size_t>(recordCount_) < bufferCount_) ++recordCount_;
    // The cursor stayed on the record that now follows the new one, or on no held record when that
    // record left the ring.
    currentRecord_ = activeRecord_ + 1 < recordCount_ ? activeRecord_ + 1 : -1;
  }
  bof_ = false;
  std::span<std::uint8_t> buffer = ActiveBuffer();
  // The new record starts zeroed before InternalInitRecord runs on it.
  std::fill(buffer.begin(), buffer.end(), 0);
  InternalInitRecord(buffer);
  // An appended record belongs after the last one, an inserted one where it was put.
  SetBookmarkFlag(buffer, append ? TBookmarkFlag::bfEOF : TBookmarkFlag::bfInserted);
  InternalInsert();
  SetState(TDataSetState::dsInsert);
  modified_ = false;
  Notify(OnNewRecord);
  DataEvent(TDataEvent::deDataSetChange);
  Notify(AfterInsert);
  Notify(AfterScroll);
}

void TDataSet::BeginKeyEdit() {
  CheckBrowseMode();
  SetState(TDataSetState::dsSetKey);
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::EndKeyEdit(bool keep) {
  InternalEndKeyEdit(keep);
  SetState(TDataSetState::dsBrowse);
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Post() {
  CheckActive();
  if (state_ == TDataSetState::dsSetKey) {
    EndKeyEdit(true);
    return;
  }
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) RaiseDatabaseError(kMsgNotEditing);
  Notify(BeforePost);
  InternalPost();
  SetState(TDataSetState::dsBrowse);
  modified_ = false;
  // After InternalPost the ring is read again so that it shows the stored record.
  Resync();
  Notify(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ == TDataSetState::dsSetKey) {
    EndKeyEdit(false);
    return;
  }
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  Notify(BeforeCancel);
  InternalCancel();
  if (state_ == TDataSetState::dsInsert) {
    // Back to the record the new one was put before, else the one it followed.
    if (activeRecord_ + 1 < recordCount_) {
      InternalSetToRecord(buffers_[static_cast<std::size_t>(activeRecord_ + 1)]);
    } else if (activeRecord_ > 0) {
      InternalSetToRecord(buffers_[static_cast<std::size_t>(activeRecord_ - 1)]);
      --activeRecord_;
    }
  }
  SetState(TDataSetState::dsBrowse);
  modified_ = false;
  // Resync rebuilds the ring around wherever the cursor was left and keeps the active index.
  Resync();
  Notify(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // In insert state, Delete discards the new record through Cancel.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) RaiseDatabaseError(kMsgDataSetEmpty);
  CheckCanModify();
  Notify(BeforeDelete);
  Notify(BeforeScroll);
  // The cursor is put on the active record before InternalDelete runs.
  UpdateCursorPos();
  InternalDelete();
  SetState(TDataSetState::dsBrowse);
  modified_ = false;
  Resync();
  Notify(AfterDelete);
  Notify(AfterScroll);
}

}  // namespace kura::platform
