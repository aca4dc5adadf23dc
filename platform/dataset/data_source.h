#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dataset/data_set.h"

namespace kura::platform {

class TDataLink;

// Connects a dataset to the data links of controls: passes on every data event of the
// dataset to its links (while enabled) and reports state and data changes through its
// own events. A source and its dataset or links may be destroyed in any order.
class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  // The links see the new dataset (its state and records) at once; null detaches.
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled);
  // The dataset's state; inactive without a dataset or while disabled.
  TDataSetState State() const noexcept;

  // After a state change of the dataset.
  std::function<void(TDataSource&)> OnStateChange;
  // After the data changed: a field (given) or the record or records (null).
  std::function<void(TDataSource&, TField*)> OnDataChange;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, std::intptr_t info);
  // Every link is told that the state may have changed.
  void NotifyLinksOfState();

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  std::vector<TDataLink*> links_;
};

}  // namespace kura::platform
