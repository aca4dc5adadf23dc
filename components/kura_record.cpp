/*
 * Backs one record of an engine cursor's change with a dataset, and wraps it so handlers can bind
 * it and end an edit. Positioning only moves between before, on and after that record. Fields read
 * from and write to the cursor's record images through its field numbers.
 */
#include "components/kura_record.h"

#include "components/record_field_access.h"

namespace kura {

using platform::TDataSetState;
using platform::TGetMode;
using platform::TGetResult;

void TKuraRecordDataSet::Bind(TDataCursor& cursor, std::int32_t recordNumber, std::span<std::uint8_t> current,
                              std::span<const std::uint8_t> old) {
  // The check is made before cursor_ is overwritten. A different cursor can have other fields, so
  // the dataset closes and rebuilds its fields when it opens again.
  const bool sameTable = cursor_ == &cursor;
  cursor_ = &cursor;
  recordNumber_ = recordNumber;
  current_ = current;
  old_ = old;
  if (Active() && !sameTable) Close();
  position_ = TPosition::pOn;
  if (Active()) {
    Refresh();
  } else {
    Open();
  }
}

void TKuraRecordDataSet::InternalOpen() {
  KuraFieldDefs().Clear();
  for (const TFieldDescriptor& field : cursor_->Fields().Fields()) {
    // Hidden fields get no definition and so no field.
    if (!field.hidden) AddFieldDefFromDescriptor(field);
  }
  CreateFieldsFromDefs();
  position_ = TPosition::pBefore;
}

void TKuraRecordDataSet::InternalClose() { position_ = TPosition::pBefore; }

TGetResult TKuraRecordDataSet::GetRecord(std::span<std::uint8_t>, TGetMode mode, bool) {
  switch (mode) {
    case TGetMode::gmNext:
      // Next moves from before to on, and from on to after; prior mirrors this. With that, First
      // and Next reach exactly one record.
      position_ = position_ == TPosition::pBefore ? TPosition::pOn : TPosition::pAfter;
      break;
    case TGetMode::gmPrior:
      position_ = position_ == TPosition::pAfter ? TPosition::pOn : TPosition::pBefore;
      break;
    case TGetMode::gmCurrent:
      break;
  }
  if (position_ == TPosition::pOn) return TGetResult::grOK;
  return position_ == TPosition::pBefore ? TGetResult::grBOF : TGetResult::grEOF;
}

platform::TVariant TKuraRecordDataSet::GetFieldData(const platform::TField& field) {
  // A field with number 0, or a dataset that was never bound, reads as an empty variant.
  if (cursor_ == nullptr || field.FieldNo() == 0) return {};
  const auto number = static_cast<std::uint16_t>(field.FieldNo());
  return ReadRecordField(*cursor_, number, State() == TDataSetState::dsOldValue ? old_ : current_);
}

void TKuraRecordDataSet::SetFieldData(platform::TField& field, const platform::TVariant& value) {
  const TDataSetState state = State();
  // Writes outside edit, insert and set-key state are dropped without an error.
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert && state != TDataSetState::dsSetKey) return;
  WriteRecordField(*cursor_, static_cast<std::uint16_t>(field.FieldNo()), current_, value);
  NotifyFieldChange(field);
}

void TKuraRecord::Bind(TDataCursor& cursor, std::int32_t recordNumber, std::span<std::uint8_t> current,
                       std::span<const std::uint8_t> old, bool edit) {
  dataSet_.Bind(cursor, recordNumber, current, old);
  if (edit) dataSet_.Edit();
}

void TKuraRecord::Release() {
  if (!Editing()) return;
  // An edit that changed no field is cancelled, not posted.
  if (dataSet_.Modified()) {
    dataSet_.Post();
  } else {
    dataSet_.Cancel();
  }
}

}  // namespace kura
