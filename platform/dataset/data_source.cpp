/*
 * Registers the source with at most one dataset and passes that dataset's events on to its links.
 * When the dataset, the enabled flag or the dataset's state changes, each link's UpdateState is
 * called.
 */
#include "platform/dataset/data_source.h"

#include <algorithm>

#include "platform/dataset/data_link.h"

namespace kura::platform {

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  // Each link's source_ is cleared so no link is left pointing at this source.
  for (TDataLink* link : links_) link->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_ != nullptr) dataSet_->RemoveDataSource(*this);
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) dataSet_->AddDataSource(*this);
  NotifyLinksOfState();
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  NotifyLinksOfState();
}

TDataSetState TDataSource::State() const noexcept {
  return dataSet_ != nullptr && enabled_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::NotifyLinksOfState() {
  // The list is copied so a link may attach or detach during the loop without disturbing the
  // iteration.
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->UpdateState();
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == TDataEvent::deUpdateState) {
    NotifyLinksOfState();
    if (OnStateChange) OnStateChange(*this);
    return;
  }
  // State updates reach links even while disabled, since State then reports inactive; every other
  // event stops here.
  if (!enabled_) return;
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->DataEvent(event, info);
  if (OnDataChange) {
    OnDataChange(*this, event == TDataEvent::deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
  }
}

}  // namespace kura::platform
