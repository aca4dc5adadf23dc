/*
 * Backs TListDataSet with a vector of TRow. Each record buffer holds a bookmark flag, presence
 * bytes, the 8 ID bytes and up to 16 name bytes, and position_ is the cursor: -1 before the first
 * row, rows_.size() after the last. GetRecord moves the cursor and fills a buffer through
 * WriteRow. RowOf reads a buffer back, and field access, posting and record numbers all go through
 * it. Bookmarks are the ID bytes, so going to a bookmark or to a buffer's record searches the rows
 * for the first equal ID.
 */
#include "platform/dataset/data_set_test_support.h"

#include <algorithm>
#include <cstring>

#include "platform/dataset/database_error.h"

namespace kura::platform::dataset_test {
namespace {

// Buffer layout: bookmark flag, ID present, ID (8 bytes), Name present, Name (16 bytes).
constexpr std::size_t kFlag = 0;
constexpr std::size_t kIdPresent = 1;
constexpr std::size_t kId = 2;
constexpr std::size_t kNamePresent = 10;
constexpr std::size_t kName = 11;
constexpr std::size_t kNameSize = 16;
// This comes to 11 + 16 = 27 bytes, the size RecordBufferSize reports.
constexpr std::size_t kBufferSize = kName + kNameSize;

void WriteRow(std::span<std::uint8_t> buffer, const TRow& row) {
  buffer[kIdPresent] = 1;
  std::memcpy(&buffer[kId], &row.id, sizeof row.id);
  // Names longer than 16 bytes are cut to 16, and a 16-byte name fills the slot with no
  // terminator, which is why RowOf bounds its read with strnlen.
  const std::string name = row.name.substr(0, kNameSize);
  // Zeroing first keeps a shorter name from leaving bytes of an earlier one in the slot.
  std::fill_n(&buffer[kName], kNameSize, 0);
  std::memcpy(&buffer[kName], name.data(), name.size());
  // An empty name is stored as not present, so GetFieldData reports it as null, while the ID is
  // always marked present, so a cleared ID reads back as 0.
  buffer[kNamePresent] = name.empty() ? 0 : 1;
}

}  // namespace

TListDataSet::TListDataSet(std::vector<TRow> rows) : rows_(std::move(rows)) {}

TListDataSet::~TListDataSet() { Close(); }

std::size_t TListDataSet::RecordBufferSize() const { return kBufferSize; }

void TListDataSet::InternalOpen() {
  FieldDefs().Clear();
  // ID is added first, so Add gives it field number 1, the number GetFieldData and SetFieldData
  // test for.
  FieldDefs().Add("ID", TFieldType::ftInteger, 0, true);
  FieldDefs().Add("Name", TFieldType::ftString, static_cast<std::int32_t>(kNameSize));
  CreateFieldsFromDefs();
  // Starting before the first row makes the first gmNext land on row 0.
  position_ = -1;
}

TGetResult TListDataSet::GetRecord(std::span<std::uint8_t> buffer, TGetMode mode, bool) {
  const auto size = static_cast<std::int32_t>(rows_.size());
  switch (mode) {
    case TGetMode::gmNext:
      // The cursor stops one past either end: with 3 rows, gmNext from 2 gives 3 and grEOF, and a
      // further gmNext stays at 3, while gmPrior from 0 gives -1 and grBOF.
      position_ = std::min(position_ + 1, size);
      break;
    case TGetMode::gmPrior:
      position_ = std::max(position_ - 1, -1);
      break;
    case TGetMode::gmCurrent:
      break;
  }
  if (position_ < 0) return TGetResult::grBOF;
  if (position_ >= size) return TGetResult::grEOF;
  // Only records actually copied into a buffer are counted.
  ++recordsRead_;
  WriteRow(buffer, rows_[static_cast<std::size_t>(position_)]);
  buffer[kFlag] = static_cast<std::uint8_t>(TBookmarkFlag::bfCurrent);
  return TGetResult::grOK;
}

TRow TListDataSet::RowOf(std::span<const std::uint8_t> buffer) const {
  TRow row;
  std::memcpy(&row.id, &buffer[kId], sizeof row.id);
  const char* name = reinterpret_cast<const char*>(&buffer[kName]);
  row.name.assign(name, strnlen(name, kNameSize));
  return row;
}

std::int32_t TListDataSet::PositionOfId(std::int64_t id) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const TRow& row) { return row.id == id; });
  // No match gives rows_.size(), a position past the end, so a later gmCurrent read returns grEOF;
  // with duplicate IDs the first row wins.
  return static_cast<std::int32_t>(found - rows_.begin());
}

void TListDataSet::InternalSetToRecord(std::span<const std::uint8_t> buffer) {
  position_ = PositionOfId(RowOf(buffer).id);
}

void TListDataSet::InternalInitRecord(std::span<std::uint8_t> buffer) { std::fill(buffer.begin(), buffer.end(), 0); }

void TListDataSet::InternalPost() {
  const TRow row = RowOf(ActiveBuffer());
  if (State() == TDataSetState::dsEdit) {
    rows_[static_cast<std::size_t>(position_)] = row;
    return;
  }
  // Appended rows go at the end, inserted ones before the cursor's record.
  const auto size = static_cast<std::int32_t>(rows_.size());
  // With 3 rows and the cursor on row 1, an insert goes to index 1 and an append flagged bfEOF
  // goes to 3; a cursor of -1 clamps to 0.
  const auto at = GetBookmarkFlag(ActiveBuffer()) == TBookmarkFlag::bfEOF ? size : std::clamp(position_, 0, size);
  rows_.insert(rows_.begin() + at, row);
  position_ = at;
}

void TListDataSet::InternalDelete() { rows_.erase(rows_.begin() + position_); }

TBookmark TListDataSet::GetBookmarkData(std::span<const std::uint8_t> buffer) const {
  // The bookmark is the row's ID, so it still finds the row after rows move in the list.
  return TBookmark(buffer.begin() + kId, buffer.begin() + kId + sizeof(std::int64_t));
}

TBookmarkFlag TListDataSet::GetBookmarkFlag(std::span<const std::uint8_t> buffer) const {
  return static_cast<TBookmarkFlag>(buffer[kFlag]);
}

void TListDataSet::SetBookmarkFlag(std::span<std::uint8_t> buffer, TBookmarkFlag flag) {
  buffer[kFlag] = static_cast<std::uint8_t>(flag);
}

void TListDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  std::int64_t id = 0;
  std::memcpy(&id, bookmark.data(), sizeof id);
  position_ = PositionOfId(id);
}

TVariant TListDataSet::GetFieldData(const TField& field) {
  const std::span<std::uint8_t> buffer = ActiveBuffer();
  // An empty active buffer means no record is shown, so every field reads null.
  if (buffer.empty()) return {};
  const TRow row = RowOf(buffer);
  if (field.FieldNo() == 1) return buffer[kIdPresent] != 0 ? TVariant(row.id) : TVariant();
  return buffer[kNamePresent] != 0 ? TVariant(row.name) : TVariant();
}

void TListDataSet::SetFieldData(TField& field, const TVariant& value) {
  if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert) {
    throw EDatabaseError("not editing");
  }
  const std::span<std::uint8_t> buffer = ActiveBuffer();
  TRow row = RowOf(buffer);
  // std::get throws std::bad_variant_access when the value holds another kind; null stores 0 or an
  // empty name.
  if (field.FieldNo() == 1) row.id = VarIsNull(value) ? 0 : std::get<std::int64_t>(value);
  else row.name = VarIsNull(value) ? std::string() : std::get<std::string>(value);
  WriteRow(buffer, row);
  NotifyFieldChange(field);
}

std::int32_t TListDataSet::GetRecNo() {
  const std::span<std::uint8_t> buffer = ActiveBuffer();
  // The 1-based number is found again by ID on each call, so it follows rows moved by ReplaceRows;
  // with no buffer it is -1.
  return buffer.empty() ? -1 : PositionOfId(RowOf(buffer).id) + 1;
}

}  // namespace kura::platform::dataset_test
