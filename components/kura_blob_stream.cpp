/*
 * Streams one BLOB field through the dataset's cursor. The constructor picks the record image,
 * checks the writing modes and opens the BLOB by field number. Read, Write, Seek and SetSize then
 * work at a position the stream keeps itself. Close either frees an unchanged BLOB or tells the
 * dataset that the field changed. Everything tests cursor_, so on a stream made without a record,
 * reads and sizes give 0 and writes do nothing (after the read-stream check).
 */
#include "components/kura_blob_stream.h"

#include <limits>
#include <utility>
#include <stdexcept>

#include "components/kura_data_set.h"
#include "engine/common/component_error_texts.h"
#include "platform/dataset/database_error.h"

namespace kura {

using platform::TDataSetState;

namespace {

// Positions are kept as uint32, and this bound keeps the cast in Seek exact.
constexpr std::int64_t kMaxBlobPosition = std::numeric_limits<std::int32_t>::max();

bool IsEditingState(TDataSetState state) noexcept {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

}  // namespace

TKuraBlobStream::TKuraBlobStream(TKuraDataSet& dataSet, platform::TField& field, TBlobStreamMode mode)
    : dataSet_(dataSet), field_(field), mode_(mode) {
  std::span<std::uint8_t> record = dataSet.GetActiveRecBuf();
  if (record.empty()) return;
  if (mode == TBlobStreamMode::bmRead) {
    recordCopy_.assign(record.begin(), record.end());
    // From here on, the cursor gets the stream's own copy, which lives as long as the stream, not
    // the dataset's buffer.
    record = recordCopy_;
  } else {
    if (field.ReadOnly()) platform::RaiseDatabaseError(kMsgFieldReadOnly, field.DisplayLabel());
    if (!IsEditingState(dataSet.State())) platform::RaiseDatabaseError(kMsgNotEditing);
  }
  TDataCursor& cursor = dataSet.Cursor();
  const TBlobOpenMode openMode = mode == TBlobStreamMode::bmRead ? TBlobOpenMode::bomReadOnly
                                                                 : TBlobOpenMode::bomReadWrite;
  handle_ = cursor.OpenBlob(static_cast<std::uint16_t>(field.FieldNo()), record, openMode).handle;
  // cursor_ is set only once OpenBlob has returned; IsOpen and Close depend on it.
  cursor_ = &cursor;
  // Emptying goes through SetSize, which also sets modified_. So a write stream that writes
  // nothing still reports a change when it closes.
  if (mode == TBlobStreamMode::bmWrite) SetSize(0);
}

TKuraBlobStream::~TKuraBlobStream() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close() is there for callers that want the error.
  }
}

std::uint32_t TKuraBlobStream::Read(std::span<std::uint8_t> dest) {
  if (!IsOpen()) return 0;
  const std::uint32_t count = cursor_->ReadBlob(handle_, position_, dest);
  position_ += count;
  return count;
}

void TKuraBlobStream::Write(std::span<const std::uint8_t> source) {
  RequireWritable();
  if (!IsOpen() || source.empty()) return;
  cursor_->WriteBlob(handle_, position_, source);
  position_ += static_cast<std::uint32_t>(source.size());
  modified_ = true;
}

std::uint32_t TKuraBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd) base = Size();
  // Example: with Size() 3000, Seek(-50, soEnd) gives 2950. A target past the end, such as 4000,
  // is accepted; the test reads 0 bytes there.
  const std::int64_t target = base + offset;
  if (target < 0 || target > kMaxBlobPosition) throw std::out_of_range("BLOB stream position out of range");
  position_ = static_cast<std::uint32_t>(target);
  return position_;
}

std::uint32_t TKuraBlobStream::Size() const { return IsOpen() ? cursor_->GetBlobSize(handle_) : 0; }

void TKuraBlobStream::SetSize(std::uint32_t size) {
  RequireWritable();
  if (!IsOpen()) return;
  cursor_->TruncateBlob(handle_, size);
  modified_ = true;
}

void TKuraBlobStream::Close() {
  if (!IsOpen()) return;
  // The stream is marked closed before the cursor or dataset is called. A second Close, or the
  // destructor after a raising Close, then does nothing.
  TDataCursor& cursor = *std::exchange(cursor_, nullptr);
  if (!modified_) {
    cursor.FreeBlob(handle_);
    return;
  }
  // A changed BLOB is not freed here; it stays open in the record until post or cancel.
  dataSet_.NotifyFieldChange(field_);
}

void TKuraBlobStream::RequireWritable() const {
  if (mode_ == TBlobStreamMode::bmRead) platform::RaiseDatabaseError(kMsgFieldReadOnly, field_.DisplayLabel());
}

}  // namespace kura
