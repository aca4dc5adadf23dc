// The master-detail link of the table: a range on the leading key fields that follows the
// master's active record.
#include "components/field_value_conversion.h"
#include "components/kura_table.h"
#include "engine/common/component_error_texts.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/database_error.h"

namespace kura {

// SetMasterSource walks the chain of masters that starts at `source`: each link's dataset and,
// when that dataset is a TKuraTable, that table's own master source. The walk ends at a null link
// or at a dataset of another kind. Meeting this table raises before masterLink_ is touched, so the
// old master stays.
void TKuraTable::SetMasterSource(platform::TDataSource* source) {
  for (platform::TDataSource* link = source; link != nullptr;) {
    platform::TDataSet* dataSet = link->DataSet();
    if (dataSet == this) platform::RaiseDatabaseError(kMsgCircularDataLinks);
    const auto* table = dynamic_cast<const TKuraTable*>(dataSet);
    link = table == nullptr ? nullptr : table->MasterSource();
  }
  masterLink_.SetDataSource(source);
  // Dropping the master from an open table cancels its range, so every record shows again.
  if (source == nullptr && Active()) CancelRange();
}

void TKuraTable::SetMasterFields(std::string_view fieldNames) {
  // Setting the same names again does nothing, so the detail is not moved back to its first
  // record.
  if (fieldNames == masterFields_) return;
  masterFields_ = fieldNames;
  if (masterFields_.empty() && Active()) CancelRange();
  MasterChanged();
}

void TKuraTable::MasterChanged() {
  // Only an open table with a master link is re-ranged; CheckBrowseMode runs before the range
  // moves, and First then puts the detail on the new range's first record.
  if (!Active() || !MasterLinked()) return;
  CheckBrowseMode();
  LinkToMaster();
  First();
}

void TKuraTable::LinkToMaster() {
  if (!MasterLinked()) return;
  // An inactive link, such as a closed master, clears both current range buffers and the cursor
  // range, so all detail records show.
  if (!masterLink_.Active()) {
    ClearKeyBuffer(TKeyIndex::kiCurRangeStart);
    ClearKeyBuffer(TKeyIndex::kiCurRangeEnd);
    Cursor().CancelRange();
    return;
  }
  // The master's current values of masterFields_ serve as both range start and end, so only
  // records whose leading index fields equal them remain: with Name "Bob" the detail shows Kyoto
  // and Nara.
  const std::vector<platform::TVariant> values = masterLink_.FieldValues(masterFields_);
  SetKeyValues(TKeyIndex::kiRangeStart, values);
  SetKeyValues(TKeyIndex::kiRangeEnd, values);
  SetCursorRange();
}

// A new detail record gets the master's values in its leading index fields, so after Post it lies
// inside the current range.
void TKuraTable::InternalInsert() {
  if (!MasterLinked() || !masterLink_.Active()) return;
  const std::vector<platform::TVariant> values = masterLink_.FieldValues(masterFields_);
  const std::span<std::uint8_t> image = GetActiveRecBuf();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Value i goes to the field of index field i, converted to that field's type.
    const auto number = static_cast<std::uint16_t>(IndexFields(static_cast<std::int32_t>(i)).FieldNo());
    Cursor().Fields().SetField(number, image, ToFieldValue(Cursor().Fields().Field(number), values[i]));
  }
}

}  // namespace kura
