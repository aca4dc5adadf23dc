/*
 * Keeps a link's window onto the dataset's ring of record buffers. Attaching to a source registers
 * the link and makes the dataset resize its ring. Dataset events arrive through DataEvent.
 * firstRecord_ marks where the link's window of BufferCount records starts inside the ring, so
 * that the window always contains the dataset's active record.
 */
#include "platform/dataset/data_link.h"

#include <algorithm>

#include "platform/dataset/data_source.h"

namespace kura::platform {

// The dataset keeps its ring: more buffers than the remaining links need do no harm.
TDataLink::~TDataLink() {
  if (source_ != nullptr) std::erase(source_->links_, this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  // Returning early for the same source keeps the link from being listed twice in links_.
  if (source == source_) return;
  if (source_ != nullptr) std::erase(source_->links_, this);
  source_ = source;
  if (source_ != nullptr) {
    source_->links_.push_back(this);
    if (TDataSet* dataSet = source_->dataSet_) dataSet->UpdateBufferCount();
  }
  // Runs last, so the link takes on the new source's state and reports ActiveChanged when that
  // state differs.
  UpdateState();
}

TDataSet* TDataLink::DataSet() const noexcept { return source_ != nullptr ? source_->DataSet() : nullptr; }

void TDataLink::SetBufferCount(std::int32_t count) {
  count = std::max(count, 1);
  if (count == bufferCount_) return;
  bufferCount_ = count;
  if (TDataSet* dataSet = DataSet()) dataSet->UpdateBufferCount();
  UpdateRange();
}

std::int32_t TDataLink::RecordCount() const noexcept {
  if (!active_) return 0;
  // The window holds whatever the ring has from firstRecord_ on, capped at BufferCount: with 3
  // held records, firstRecord_ 1 and BufferCount 5, it gives 2.
  return std::clamp(DataSet()->recordCount_ - firstRecord_, 0, bufferCount_);
}

std::int32_t TDataLink::ActiveRecord() const noexcept {
  return active_ ? DataSet()->activeRecord_ - firstRecord_ : 0;
}

void TDataLink::SetActiveRecord(std::int32_t index) noexcept {
  if (active_) DataSet()->activeRecord_ = firstRecord_ + index;
}

void TDataLink::UpdateRange() noexcept {
  if (!active_) return;
  const TDataSet& dataSet = *DataSet();
  // The window first moves just far enough to contain the active record, then stays inside the
  // held records. With active record 2, BufferCount 2 and 3 held records, firstRecord_ 0 becomes
  // 1.
  firstRecord_ = std::clamp(firstRecord_, dataSet.activeRecord_ - bufferCount_ + 1, dataSet.activeRecord_);
  firstRecord_ = std::clamp(firstRecord_, 0, std::max(dataSet.recordCount_ - bufferCount_, 0));
}

void TDataLink::UpdateState() {
  const TDataSet* dataSet = DataSet();
  const bool active = source_ != nullptr && source_->Enabled() && dataSet != nullptr && dataSet->Active();
  const bool editing = active && (dataSet->State() == TDataSetState::dsEdit ||
                                  dataSet->State() == TDataSetState::dsInsert);
  if (active != active_) {
    active_ = active;
    firstRecord_ = 0;
    UpdateRange();
    ActiveChanged();
  }
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  if (!active_) return;
  switch (event) {
    case TDataEvent::deFieldChange:
      RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case TDataEvent::deRecordChange:
      RecordChanged(nullptr);
      break;
    case TDataEvent::deDataSetChange:
      UpdateRange();
      DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll: {
      const std::int32_t oldFirst = firstRecord_;
      // info is the dataset's ring shift, which is -1 when the ring dropped its first record to
      // read one after the last.
      firstRecord_ += static_cast<std::int32_t>(info);
      UpdateRange();
      // The reported distance leaves out the ring's own shift: after a shift of -1 with
      // firstRecord_ staying 0, it is 0 - 0 + 1 = 1, a move down by one record.
      DataSetScrolled(firstRecord_ - oldFirst - static_cast<std::int32_t>(info));
      break;
    }
    case TDataEvent::deLayoutChange:
      LayoutChanged();
      break;
    case TDataEvent::deUpdateState:
      UpdateState();
      break;
  }
}

}  // namespace kura::platform
