#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "components/grid_columns.h"
#include "platform/dataset/data_link.h"
#include "platform/dataset/data_source.h"

namespace kura {

// Sets a flag for the length of a scope (and puts back what it was), so that a handler
// can tell the notifications its own changes cause from everyone else's.
class TScopedFlag {
 public:
  explicit TScopedFlag(bool& flag) noexcept : flag_(flag), previous_(flag) { flag_ = true; }
  ~TScopedFlag() { flag_ = previous_; }
  TScopedFlag(const TScopedFlag&) = delete;
  TScopedFlag& operator=(const TScopedFlag&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

// The rows of the data grid: the records of a data source's dataset, read through a data
// link in batches of kBatchRows as the view asks for more (canFetchMore / fetchMore), so a
// large table is never read at once. Each row read keeps the record's bookmark and the
// display text (cp932) of each column's field. Reading moves the dataset; it is put back
// where it was (first record, last record or its bookmark) and the link ignores what the
// walk causes.
//
// The dataset opening, closing, changing its fields or reading its records again resets
// the model (columns rebuilt on open, close and layout changes; rows read again from the
// first). A move of the dataset by someone else keeps the rows and only tells the view
// (OnDataSetMoved); a field change of the active record updates its row in place. While
// the dataset is in edit, insert or set-key state nothing is read (a read would post or
// cancel that state): the rows stay as they are until the dataset, back in browse state,
// reads its records again. The model is read-only and never lets an exception out: errors
// of the dataset go to OnError.
class TDBGridModel : public QAbstractTableModel {
 public:
  static constexpr int kBatchRows = 256;

  explicit TDBGridModel(const TColumnFonts& fonts, QObject* parent = nullptr);

  platform::TDataSource* DataSource() const noexcept { return link_.DataSource(); }
  // Follows `source` (null: none) and resets the model.
  void SetDataSource(platform::TDataSource* source);

  const TDBGridColumns& Columns() const noexcept { return columns_; }
  // The columns, for their widths.
  TDBGridColumns& Columns() noexcept { return columns_; }
  // New fonts for the default column widths: the columns are made again (model reset).
  void SetColumnFonts(const TColumnFonts& fonts);

  // The cp932 display text of a row read; "" for a null field. Requires row < rowCount()
  // and column < Columns().Count().
  const std::string& CellText(int row, std::size_t column) const;
  // The row of the dataset's active record among the rows read; -1 when it was not read.
  int DataSetRow() const;
  // Puts the dataset on the record of `row` (requires row < rowCount()); a failure goes to
  // OnError and OnDataSetMoved tells where the dataset stayed.
  void MoveDataSetTo(int row);

  // After a reset and after the dataset moved (not through MoveDataSetTo): the row of its
  // active record, -1 when not read.
  std::function<void(int row)> OnDataSetMoved;
  // During a reset that made the columns again, before the view hears of the reset.
  std::function<void()> OnColumnsRebuilt;
  // A read or move of the dataset failed (the rows read so far stay, no more are read until
  // the next reset), or a handler of the grid raised; without a handler the message goes
  // to qWarning. Nothing it raises passes on.
  std::function<void(const std::exception& error)> OnError;

  // Runs `action` (from inside Qt's painting and signals, which no exception may cross);
  // false when it raised, which was reported.
  bool Attempt(const std::function<void()>& action);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // Display: the text as a QString; text alignment: the column's, vertically centred.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Horizontal: the column titles; vertical: nothing (the indicator draws its own mark).
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Enabled and selectable, never editable.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  // Reads the next batch of rows.
  void fetchMore(const QModelIndex& parent) override;

 private:
  // Passes the dataset's notifications on, except those the model's own reading causes.
  class TLink : public platform::TDataLink {
   public:
    explicit TLink(TDBGridModel& model) noexcept : model_(model) {}

   protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(std::int32_t distance) override;
    void RecordChanged(platform::TField* field) override;
    void LayoutChanged() override;

   private:
    TDBGridModel& model_;
  };

  struct TRow {
    platform::TBookmark bookmark;
    std::vector<std::string> texts;
  };

  // The link's dataset when it is active and in browse state; null otherwise.
  platform::TDataSet* BrowsableDataSet() const noexcept;
  // Clears the rows (with `layout` also makes the columns again) and reads the first batch.
  void Reset(bool layout);
  // The next batch of rows after those read; marks the end once the dataset has no more.
  std::vector<TRow> ReadBatch();
  void Append(std::vector<TRow> rows);
  std::vector<std::string> TextsOfActiveRecord() const;
  // Runs `walk` over the dataset with the link's notifications ignored and puts the
  // dataset back where it was; false when something failed (reported).
  bool WalkDataSet(const std::function<void(platform::TDataSet&)>& walk);
  // Tells OnError (or qWarning) of `error`.
  void Report(const std::exception& error) noexcept;
  void RefreshActiveRow();
  void TellDataSetMoved();

  TColumnFonts fonts_;
  TDBGridColumns columns_;
  std::vector<TRow> rows_;
  std::map<platform::TBookmark, int> rowOfBookmark_;
  bool atEnd_ = true;
  // Set while the model itself moves the dataset.
  bool reading_ = false;
  TLink link_{*this};
};

}  // namespace kura
