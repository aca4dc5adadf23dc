/*
 * Implements the framework's dataset operations over one engine cursor. Opening creates the
 * cursor, then takes the buffer sizes from its record and bookmark sizes and builds field defs
 * from the descriptors that are not hidden; if any of these steps throws, the cursor is released
 * before the exception goes on. Each record buffer holds the record image, then a 5-byte info
 * block (a little-endian 32-bit record number and one flag byte), then the bookmark; GetRecord
 * fills all three. Field reads and writes go through GetActiveRecBuf, which chooses the old-values
 * copy, the scratch record, the current key buffer or the active buffer's image according to the
 * dataset state. Key buffers collect values for the leading key fields of the active index.
 */
#include "components/kura_data_set.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "components/field_value_conversion.h"
#include "components/kura_engine.h"
#include "components/record_field_access.h"
#include "engine/common/byte_codec.h"
#include "engine/common/component_error_texts.h"
#include "engine/common/engine_error_codes.h"
#include "engine/common/engine_errors.h"
#include "engine/storage/formats/field_types.h"
#include "engine/storage/index/index_descriptor.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/index_def.h"
#include "platform/dataset/variant_convert.h"

namespace kura {

using platform::TBookmark;
using platform::TBookmarkFlag;
using platform::TDataSetState;
using platform::TGetMode;
using platform::TGetResult;
using platform::TVariant;

// Only this accessor checks for a missing cursor; the other members here dereference cursor_
// directly, so they require an open dataset.
TDataCursor& TKuraDataSet::Cursor() const {
  if (cursor_ == nullptr) throw std::logic_error("the dataset has no open cursor");
  return *cursor_;
}

// --- Opening and closing

void TKuraDataSet::InternalOpen() {
  cursor_ = CreateCursor();
  if (cursor_ == nullptr) platform::RaiseDatabaseError(kMsgTableHandleNotCreated);
  // From here on a cursor exists, so every failure releases it through DestroyCursor before
  // rethrowing.
  try {
    recordSize_ = cursor_->RecordSize();
    bookmarkSize_ = cursor_->BookmarkSize();
    KuraFieldDefs().Clear();
    for (const TFieldDescriptor& field : cursor_->Fields().Fields()) {
      // Hidden descriptors get no field def and therefore no field object, which is how
      // IndexFields can meet a key field number that matches no field.
      if (!field.hidden) AddFieldDefFromDescriptor(field);
    }
    CreateFieldsFromDefs();
    ApplyDisplayLabels();
    // Sized to one record image because InternalEdit copies the whole image into it.
    oldValues_.assign(recordSize_, 0);
    ClearKeyBuffers();
    AfterCursorOpen();
    // Filters are added to the cursor, so a new cursor needs them made again; InternalClose only
    // drops the pointers to the old ones.
    if (filtered_) ReplaceFilters();
  } catch (...) {
    DestroyCursor();
    throw;
  }
}

void TKuraDataSet::InternalClose() {
  // The pointers refer to filters the cursor added; they are cleared without RemoveFilter because
  // the cursor is destroyed at the end of this method.
  expressionFilter_ = nullptr;
  callbackFilter_ = nullptr;
  oldValues_.clear();
  // The buffers stay at size 0 while closed; InternalOpen sizes them to the record again through
  // ClearKeyBuffers.
  for (TKeyBuffer& buffer : keyBuffers_) buffer.Clear(0);
  DestroyCursor();
}

void TKuraDataSet::DestroyCursor() {
  // Moving the cursor out first leaves cursor_ empty before CloseCursor runs, so the member is
  // empty even if closing throws; the local pointer's deleter frees the cursor only when it is
  // owned.
  TDataSetCursor cursor = std::move(cursor_);
  // A borrowed cursor is neither closed nor deleted here; its owner does both.
  if (cursor != nullptr && cursor.get_deleter().owned && cursor->IsOpen()) cursor->CloseCursor();
}

void TKuraDataSet::ApplyDisplayLabels() {
  if (!autoDisplayLabels_) return;
  for (std::size_t i = 0; i < FieldCount(); ++i) {
    platform::TField& field = Fields(i);
    // Fields are matched to defs by name; a field without a def or with an empty description keeps
    // its label.
    const int def = KuraFieldDefs().IndexOf(field.FieldName());
    if (def >= 0 && !KuraFieldDefs()[static_cast<std::size_t>(def)].Description().empty()) {
      field.SetDisplayLabel(KuraFieldDefs()[static_cast<std::size_t>(def)].Description());
    }
  }
}

void TKuraDataSet::BookmarkSizeChanged() {
  bookmarkSize_ = cursor_->BookmarkSize();
  try {
    // If the buffers cannot be made for the new bookmark size, the dataset is closed instead of
    // staying open with buffers of the old size.
    ReallocateBuffers();
  } catch (...) {
    Close();
    throw;
  }
}

// --- Record buffers

std::size_t TKuraDataSet::RecordBufferSize() const { return recordSize_ + kRecordInfoSize + bookmarkSize_; }

// The cursor reads into the image part of the buffer; a result code of 0 means a record was read.
TGetResult TKuraDataSet::GetRecord(std::span<std::uint8_t> buffer, TGetMode mode, bool doCheck) {
  std::uint16_t code = 0;
  std::exception_ptr failure;
  try {
    const std::span<std::uint8_t> image = ImageOf(buffer);
    switch (mode) {
      case TGetMode::gmCurrent: code = cursor_->GetCurrentRecord(image); break;
      case TGetMode::gmNext: code = cursor_->Next(image); break;
      case TGetMode::gmPrior: code = cursor_->Prior(image); break;
    }
  } catch (const std::exception& error) {
    // Exceptions are turned into their engine code, so a thrown beginning or end of table ends up
    // as grBOF or grEOF, the same as a returned code.
    code = TEngineErrors::CodeOfException(error);
    failure = std::current_exception();
  }
  if (code == 0) {
    // Example with recordSize_ 100: the record number goes to bytes 100..103, the flag to byte 104
    // and the bookmark from byte 105 on; a bookmark shorter than bookmarkSize_ leaves the bytes
    // after it unchanged.
    WriteLE<std::int32_t>(&buffer[InfoOffset()], cursor_->RecordNumber());
    buffer[InfoOffset() + 4] = static_cast<std::uint8_t>(TBookmarkFlag::bfCurrent);
    const std::vector<std::uint8_t> bookmark = cursor_->GetBookmark();
    std::copy_n(bookmark.begin(), std::min(bookmark.size(), bookmarkSize_), buffer.begin() + BookmarkOffset());
    return TGetResult::grOK;
  }
  if (code == kErrBeginningOfTable) return TGetResult::grBOF;
  if (code == kErrEndOfTable) return TGetResult::grEOF;
  // With doCheck, the original exception is rethrown when there was one; otherwise the code
  // becomes an engine error. Without doCheck the caller gets only grError.
  if (doCheck) {
    if (failure) std::rethrow_exception(failure);
    RaiseCursorError(code);
  }
  return TGetResult::grError;
}

void TKuraDataSet::RaiseCursorError(std::uint16_t code) const {
  cursor_->Directory().Engine().RaiseEngineError(
      code, {.database = cursor_->Directory().DatabaseName(), .table = cursor_->TableName()});
}

void TKuraDataSet::InternalFirst() {
  // Before the first record: the framework reads it with the next step.
  cursor_->First();
  // Prior from the first record moves onto the crack before it.
  cursor_->Prior();
}

void TKuraDataSet::InternalLast() {
  // The mirror of InternalFirst: Last then Next leaves the cursor after the last record, and the
  // framework's prior step reads it.
  cursor_->Last();
  cursor_->Next();
}

void TKuraDataSet::InternalSetToRecord(std::span<const std::uint8_t> buffer) {
  // The cursor is repositioned from the bookmark that GetRecord stored in the buffer.
  InternalGotoBookmark(GetBookmarkData(buffer));
}

void TKuraDataSet::InternalInitRecord(std::span<std::uint8_t> buffer) {
  cursor_->InitNewRecord(ImageOf(buffer));
  // A new record starts with record number 0; the flag byte and the bookmark are left as they
  // were.
  WriteLE<std::int32_t>(&buffer[InfoOffset()], 0);
}

void TKuraDataSet::InternalEdit() {
  const std::span<std::uint8_t> image = ImageOf(ActiveBuffer());
  const std::uint16_t code = cursor_->GetCurrentRecord(image, true);
  if (code != 0) RaiseCursorError(code);
  // The image copied here is what dsOldValue reads return while the edit is running.
  std::copy(image.begin(), image.end(), oldValues_.begin());
}

namespace {

// A change an error handler aborted ends the dataset operation with the silent abort.
template <typename Change>
void RunChange(Change&& change) {
  try {
    // Exceptions other than EChangeAborted pass through unchanged.
    change();
  } catch (const EChangeAborted&) {
    throw platform::EAbort();
  }
}

}  // namespace

void TKuraDataSet::InternalPost() {
  const std::span<std::uint8_t> image = ImageOf(ActiveBuffer());
  RunChange([&] {
    // Any state other than dsEdit posts as an insert.
    if (State() == TDataSetState::dsEdit) {
      cursor_->UpdateRecord(image);
    } else {
      cursor_->InsertRecord(image);
    }
  });
}

void TKuraDataSet::InternalCancel() { cursor_->CancelEdit(); }

void TKuraDataSet::InternalDelete() {
  RunChange([&] { cursor_->DeleteRecord(ImageOf(ActiveBuffer())); });
}

void TKuraDataSet::InternalRefresh() { cursor_->Refresh(); }

TBookmark TKuraDataSet::GetBookmarkData(std::span<const std::uint8_t> buffer) const {
  const auto start = buffer.begin() + static_cast<std::ptrdiff_t>(BookmarkOffset());
  // Exactly bookmarkSize_ bytes are copied, starting after the image and the info block.
  return TBookmark(start, start + static_cast<std::ptrdiff_t>(bookmarkSize_));
}

TBookmarkFlag TKuraDataSet::GetBookmarkFlag(std::span<const std::uint8_t> buffer) const {
  // The flag is the byte after the 4-byte record number in the info block.
  return static_cast<TBookmarkFlag>(buffer[InfoOffset() + 4]);
}

void TKuraDataSet::SetBookmarkFlag(std::span<std::uint8_t> buffer, TBookmarkFlag flag) {
  buffer[InfoOffset() + 4] = static_cast<std::uint8_t>(flag);
}

void TKuraDataSet::InternalGotoBookmark(const TBookmark& bookmark) { cursor_->GotoBookmark(bookmark); }

std::int32_t TKuraDataSet::GetRecNo() {
  const std::span<std::uint8_t> buffer = ActiveBuffer();
  // -1 when there is no active buffer; otherwise the number GetRecord stored, or 0 for a record
  // InternalInitRecord started.
  return buffer.empty() ? -1 : ReadLE<std::int32_t>(&buffer[InfoOffset()]);
}

void TKuraDataSet::SetRecNoTo(std::int32_t number) { cursor_->GotoRecordNumber(number); }

// --- Field data

std::span<std::uint8_t> TKuraDataSet::GetActiveRecBuf() {
  switch (State()) {
    case TDataSetState::dsOldValue:
      return oldValues_;
    case TDataSetState::dsFilter:
    case TDataSetState::dsCalcFields:
      return scratchRecord_;
    case TDataSetState::dsSetKey:
      return KeyBuffer(keyIndex_).image;
    case TDataSetState::dsCurValue:
    case TDataSetState::dsInactive:
      // An empty span makes GetFieldData answer with an empty variant.
      return {};
    default: {
      const std::span<std::uint8_t> buffer = ActiveBuffer();
      // An empty active buffer stays empty, because ImageOf would fail on it.
      return buffer.empty() ? buffer : ImageOf(buffer);
    }
  }
}

TVariant TKuraDataSet::GetFieldData(const platform::TField& field) {
  const std::span<std::uint8_t> image = GetActiveRecBuf();
  // A field numbered 0 has no column in the record image, so it reads as empty.
  if (image.empty() || field.FieldNo() == 0) return {};
  return ReadRecordField(*cursor_, static_cast<std::uint16_t>(field.FieldNo()), image);
}

void TKuraDataSet::SetFieldData(platform::TField& field, const TVariant& value) {
  const TDataSetState state = State();
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert && state != TDataSetState::dsSetKey &&
      state != TDataSetState::dsFilter && state != TDataSetState::dsNewValue) {
    platform::RaiseDatabaseError(kMsgNotEditing);
  }
  // Key values bypass the read-only check and the record image and go into the current key buffer.
  if (state == TDataSetState::dsSetKey) {
    SetKeyFieldData(field, value);
    return;
  }
  // Filter state may write read-only fields.
  if (field.ReadOnly() && state != TDataSetState::dsFilter) {
    platform::RaiseDatabaseError(kMsgFieldReadOnly, field.DisplayLabel());
  }
  WriteRecordField(*cursor_, static_cast<std::uint16_t>(field.FieldNo()), GetActiveRecBuf(), value);
  // Writes in filter and new-value states do not notify field changes.
  if (state != TDataSetState::dsFilter && state != TDataSetState::dsNewValue) NotifyFieldChange(field);
}

// --- Keys

std::span<const std::int16_t> TKuraDataSet::KeyFieldNumbers() const {
  // With no cursor or no active index, the span is empty, which means natural order.
  const TTableIndex* index = cursor_ == nullptr ? nullptr : cursor_->ActiveIndex();
  if (index == nullptr) return {};
  return index->Descriptor().KeyFieldNumbers();
}

std::int32_t TKuraDataSet::IndexFieldCount() const { return static_cast<std::int32_t>(KeyFieldNumbers().size()); }

platform::TField& TKuraDataSet::IndexFields(std::int32_t position) const {
  const std::span<const std::int16_t> numbers = KeyFieldNumbers();
  if (position < 0 || position >= static_cast<std::int32_t>(numbers.size())) {
    platform::RaiseDatabaseError(kMsgFieldIndexOutOfRange);
  }
  const std::int16_t number = numbers[static_cast<std::size_t>(position)];
  // A linear search by field number; the negative numbers of RecordID and RecordHash never match a
  // field.
  for (std::size_t i = 0; i < FieldCount(); ++i) {
    if (Fields(i).FieldNo() == number) return Fields(i);
  }
  // RecordID and RecordHash have descriptors but never a field object.
  platform::RaiseDatabaseError(kMsgIndexFieldInaccessible, cursor_->Fields().Field(static_cast<std::uint16_t>(number)).name);
}

std::int32_t TKuraDataSet::KeyPosition(const platform::TField& field) const {
  const std::span<const std::int16_t> numbers = KeyFieldNumbers();
  const auto found = std::find(numbers.begin(), numbers.end(), field.FieldNo());
  return found == numbers.end() ? -1 : static_cast<std::int32_t>(found - numbers.begin());
}

void TKuraDataSet::SetKeyFieldData(platform::TField& field, const TVariant& value) {
  // Fields numbered 0 or below are treated as not being in the index.
  const std::int32_t position = field.FieldNo() > 0 ? KeyPosition(field) : -1;
  if (position < 0) platform::RaiseDatabaseError(kMsgFieldNotInIndex, field.DisplayLabel());
  const auto number = static_cast<std::uint16_t>(field.FieldNo());
  TKeyBuffer& buffer = KeyBuffer(keyIndex_);
  cursor_->Fields().SetField(number, buffer.image, ToFieldValue(cursor_->Fields().Field(number), value));
  buffer.modified = true;
  // Example: writing only the key field at position 2 sets fieldCount to 3, so KeyValues also
  // reads positions 0 and 1, as the image holds them.
  buffer.fieldCount = std::max(buffer.fieldCount, position + 1);
  NotifyFieldChange(field);
}

void TKuraDataSet::EditKeyBuffer(TKeyIndex which, bool clear) {
  CheckBrowseMode();
  keyIndex_ = which;
  // The copy is taken before any clearing, so InternalEndKeyEdit(false) can put the buffer back as
  // it was.
  KeyBuffer(TKeyIndex::kiSave) = KeyBuffer(which);
  if (clear) KeyBuffer(which).Clear(recordSize_);
  BeginKeyEdit();
}

void TKuraDataSet::InternalEndKeyEdit(bool keep) {
  if (!keep) KeyBuffer(keyIndex_) = KeyBuffer(TKeyIndex::kiSave);
}

void TKuraDataSet::SetKeyValues(TKeyIndex which, const std::vector<TVariant>& values) {
  // The values are built in a local buffer, so if IndexFields raises for a value beyond the index,
  // the stored buffer stays unchanged.
  TKeyBuffer key;
  key.Clear(recordSize_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto number = static_cast<std::uint16_t>(IndexFields(static_cast<std::int32_t>(i)).FieldNo());
    cursor_->Fields().SetField(number, key.image, ToFieldValue(cursor_->Fields().Field(number), values[i]));
  }
  key.modified = true;
  key.fieldCount = static_cast<std::int32_t>(values.size());
  KeyBuffer(which) = std::move(key);
}

std::vector<TFieldValue> TKuraDataSet::KeyValues(const TKeyBuffer& buffer) const {
  const std::span<const std::int16_t> numbers = KeyFieldNumbers();
  std::vector<TFieldValue> values;
  // Requires fieldCount to be no larger than the active index's key count, because numbers is
  // indexed without a check.
  for (std::int32_t i = 0; i < buffer.fieldCount; ++i) {
    values.push_back(
        cursor_->Fields().GetField(static_cast<std::uint16_t>(numbers[static_cast<std::size_t>(i)]), buffer.image));
  }
  return values;
}

void TKuraDataSet::ClearKeyBuffers() {
  for (TKeyBuffer& buffer : keyBuffers_) buffer.Clear(recordSize_);
}

// --- Counts

std::int32_t TKuraDataSet::GetRecordCount() {
  // When the engine does not filter record counts and the cursor is in bitmap mode, the cursor's
  // total count is reported instead of RecordCount.
  if (!TKuraEngine::Instance().FilterRecordCounts() && cursor_->BitmapMode()) return cursor_->TotalRecordCount();
  return cursor_->RecordCount();
}

std::int32_t TKuraDataSet::VisibleRecordCount() {
  CheckActive();
  // Unlike GetRecordCount, this ignores the engine setting and always asks RecordCount.
  return cursor_->RecordCount();
}

}  // namespace kura
