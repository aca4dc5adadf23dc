#pragma once

#include <cstdint>

#include "platform/dataset/data_set.h"

namespace kura::platform {

class TDataSource;

// A control's view of a dataset through a data source: a window of BufferCount records
// held by the dataset (a grid's visible rows), which one of them is active, and the
// notifications a control reacts to. The dataset holds at least as many records as its
// largest link asks for.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const noexcept { return source_; }
  void SetDataSource(TDataSource* source);
  // The source's dataset; null without one.
  TDataSet* DataSet() const noexcept;
  // A source that is enabled, with an active dataset.
  bool Active() const noexcept { return active_; }
  // The active dataset is in edit or insert state.
  bool Editing() const noexcept { return editing_; }

  std::int32_t BufferCount() const noexcept { return bufferCount_; }
  // At least 1; the dataset's ring grows or shrinks to its largest link.
  void SetBufferCount(std::int32_t count);
  // The records of the window the dataset holds (at most BufferCount).
  std::int32_t RecordCount() const noexcept;
  // The position of the dataset's active record in the window.
  std::int32_t ActiveRecord() const noexcept;
  // Makes the window's record `index` the dataset's active record, as a display does
  // while it draws a row; the caller puts the old one back.
  void SetActiveRecord(std::int32_t index) noexcept;

 protected:
  // The link became active or inactive.
  virtual void ActiveChanged() {}
  // The records held were read again.
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The active record moved; `distance` records the window moved down (negative: up).
  virtual void DataSetScrolled(std::int32_t /*distance*/) { DataSetChanged(); }
  // A field (given) or the whole record (null) changed.
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }

 private:
  friend class TDataSource;

  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  // Keeps the dataset's active record within the window.
  void UpdateRange() noexcept;

  TDataSource* source_ = nullptr;
  std::int32_t bufferCount_ = 1;
  std::int32_t firstRecord_ = 0;
  bool active_ = false;
  bool editing_ = false;
};

}  // namespace kura::platform
