/*
 * The grid model works through its link, which passes dataset notifications on unless reading_ is
 * set; the model answers them with a reset, a refresh of one row or a report of where the dataset
 * moved. Rows are read in batches by ReadBatch inside WalkDataSet, which sets reading_ so the
 * model's own moves reach no handler, then puts the dataset back. rowOfBookmark_ indexes rows_ by
 * bookmark so DataSetRow can find the active record among the rows read. Attempt and Report turn
 * std::exception failures into calls of OnError or qWarning.
 */
#include "components/db_grid_model.h"

#include <QtGlobal>

namespace kura {

using platform::TDataSet;
using platform::TDataSetState;

// --- The link

void TDBGridModel::TLink::ActiveChanged() {
  // Opening or closing the dataset rebuilds the columns as well as the rows.
  if (!model_.reading_) model_.Reset(true);
}

void TDBGridModel::TLink::LayoutChanged() {
  if (!model_.reading_) model_.Reset(true);
}

// A change outside browse state (a new record, a search key) is followed by another once
// the dataset is back in browse state; the rows stay until then.
void TDBGridModel::TLink::DataSetChanged() {
  // Ignored outside browse state, so rows are not read while a new record or a search key is being
  // written.
  if (!model_.reading_ && model_.BrowsableDataSet() != nullptr) model_.Reset(false);
}

void TDBGridModel::TLink::DataSetScrolled(std::int32_t /*distance*/) {
  // The rows stay; only the view learns the active record's row.
  if (!model_.reading_) model_.TellDataSetMoved();
}

void TDBGridModel::TLink::RecordChanged(platform::TField* /*field*/) {
  if (!model_.reading_) model_.RefreshActiveRow();
}

// --- The model

TDBGridModel::TDBGridModel(const TColumnFonts& fonts, QObject* parent) : QAbstractTableModel(parent), fonts_(fonts) {}

void TDBGridModel::SetDataSource(platform::TDataSource* source) {
  {
    // Whether or not the link's state changes, one reset follows.
    const TScopedFlag quiet(reading_);
    // Setting the source can itself fire link notifications; reading_ silences them so that
    // exactly one reset follows.
    link_.SetDataSource(source);
  }
  Reset(true);
}

void TDBGridModel::SetColumnFonts(const TColumnFonts& fonts) {
  fonts_ = fonts;
  Reset(true);
}

const std::string& TDBGridModel::CellText(int row, std::size_t column) const {
  // at() throws std::out_of_range for a row or column that has not been read.
  return rows_.at(static_cast<std::size_t>(row)).texts.at(column);
}

TDataSet* TDBGridModel::BrowsableDataSet() const noexcept {
  TDataSet* dataSet = link_.Active() ? link_.DataSet() : nullptr;
  return dataSet != nullptr && dataSet->State() == TDataSetState::dsBrowse ? dataSet : nullptr;
}

int TDBGridModel::DataSetRow() const {
  TDataSet* dataSet = link_.Active() ? link_.DataSet() : nullptr;
  if (dataSet == nullptr || !dataSet->Active()) return -1;
  // A bookmark past the batches read so far is not in the map and gives -1.
  const auto found = rowOfBookmark_.find(dataSet->GetBookmark());
  return found != rowOfBookmark_.end() ? found->second : -1;
}

void TDBGridModel::Reset(bool layout) {
  beginResetModel();
  rows_.clear();
  rowOfBookmark_.clear();
  // A dataset that is not browsable reads nothing, and canFetchMore stays false until the next
  // reset.
  atEnd_ = BrowsableDataSet() == nullptr;
  if (layout) {
    // Columns come from the link's dataset only when the link is active; otherwise they are
    // rebuilt as empty.
    columns_.Rebuild(link_.DataSet(), link_.Active() && link_.DataSet() != nullptr, fonts_);
    // Runs between beginResetModel and endResetModel, so the view sees the new columns and the new
    // rows at the same time.
    if (OnColumnsRebuilt) OnColumnsRebuilt();
  }
  if (!atEnd_) Append(ReadBatch());
  endResetModel();
  // Called after endResetModel so the handler finds the new rows in place.
  TellDataSetMoved();
}

std::vector<TDBGridModel::TRow> TDBGridModel::ReadBatch() {
  std::vector<TRow> batch;
  // Only called when the dataset is browsable: Reset checks atEnd_ and fetchMore checks
  // canFetchMore, since WalkDataSet dereferences it without a check.
  const bool read = WalkDataSet([&](TDataSet& dataSet) {
    if (rows_.empty()) {
      dataSet.First();
    } else {
      // Later batches resume just after the last row read, going through its bookmark because the
      // walk before put the dataset back.
      dataSet.GotoBookmark(rows_.back().bookmark);
      dataSet.Next();
    }
    // The increment runs after the 256th push, so Eof is known at once: with 600 records the
    // batches are 256, 256 and 88, and atEnd_ is set after the third.
    for (; !dataSet.Eof() && batch.size() < static_cast<std::size_t>(kBatchRows); dataSet.Next()) {
      batch.push_back({dataSet.GetBookmark(), TextsOfActiveRecord()});
    }
    atEnd_ = dataSet.Eof();
  });
  // After a failure the rows pushed before the exception are still returned, but no more are
  // fetched until a reset.
  if (!read) atEnd_ = true;
  return batch;
}

void TDBGridModel::Append(std::vector<TRow> rows) {
  for (TRow& row : rows) {
    // emplace keeps the first row for a bookmark that is already in the map.
    rowOfBookmark_.emplace(row.bookmark, static_cast<int>(rows_.size()));
    rows_.push_back(std::move(row));
  }
}

std::vector<std::string> TDBGridModel::TextsOfActiveRecord() const {
  std::vector<std::string> texts;
  texts.reserve(columns_.Count());
  for (std::size_t i = 0; i < columns_.Count(); ++i) {
    const platform::TField* field = columns_[i].Field();
    // Columns without a field show as empty text.
    texts.push_back(field != nullptr ? field->AsString() : std::string());
  }
  return texts;
}

bool TDBGridModel::WalkDataSet(const std::function<void(TDataSet&)>& walk) {
  // Requires a browsable dataset; callers check this first.
  TDataSet& dataSet = *BrowsableDataSet();
  const TScopedFlag reading(reading_);
  // Bof right after First and Eof right after a move past the last record are part of the
  // position the dataset's user sees; First and Last give them back.
  const bool bof = dataSet.Bof();
  const bool eof = dataSet.Eof();
  const platform::TBookmark bookmark = dataSet.GetBookmark();
  const bool walked = Attempt([&] { walk(dataSet); });
  try {
    if (bof) {
      dataSet.First();
    } else if (eof) {
      dataSet.Last();
    } else {
      // A dataset that was neither at Bof nor at Eof goes back to its bookmark.
      dataSet.GotoBookmark(bookmark);
    }
  } catch (const std::exception& error) {
    // A dataset that failed the walk fails here too: one failure is told once.
    if (walked) Report(error);
    return false;
  }
  // True only when both the walk and the restore succeeded.
  return walked;
}

bool TDBGridModel::Attempt(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    Report(error);
    return false;
  }
}

void TDBGridModel::Report(const std::exception& error) noexcept {
  try {
    if (OnError) {
      OnError(error);
      return;
    }
  } catch (const std::exception& handlerError) {
    qWarning("TKuraDBGrid: the error handler raised: %s", handlerError.what());
  }
  qWarning("TKuraDBGrid: %s", error.what());
}

void TDBGridModel::MoveDataSetTo(int row) {
  TDataSet* dataSet = link_.Active() ? link_.DataSet() : nullptr;
  // Moving to the row already active does nothing, so no notification loops back from the view's
  // own selection.
  if (dataSet == nullptr || row == DataSetRow()) return;
  // Leaving the record posts an edit someone else began: its rows are read again then.
  const bool wasBrowsing = dataSet->State() == TDataSetState::dsBrowse;
  bool moved = false;
  {
    const TScopedFlag reading(reading_);
    // reading_ hides the scroll notification, so a successful move in browse state does not call
    // OnDataSetMoved back.
    moved = Attempt([&] { dataSet->GotoBookmark(rows_.at(static_cast<std::size_t>(row)).bookmark); });
  }
  if (!moved) {
    // Tells the view the row the dataset stayed on, so its selection can follow.
    TellDataSetMoved();
  } else if (!wasBrowsing) {
    // Rows are read again after the move because it may have posted an edit that changed the data.
    Reset(false);
  }
}

void TDBGridModel::RefreshActiveRow() {
  // A new record or a search key being written is no row read.
  const TDataSet* dataSet = link_.DataSet();
  const TDataSetState state = dataSet != nullptr ? dataSet->State() : TDataSetState::dsInactive;
  // Edit state is allowed, so field changes typed into the active record show in its row.
  if (state != TDataSetState::dsBrowse && state != TDataSetState::dsEdit) return;
  const int row = DataSetRow();
  if (row < 0) return;
  // Only that one row is read again, and only if it is among the rows read; the view repaints the
  // whole row.
  if (Attempt([&] { rows_[static_cast<std::size_t>(row)].texts = TextsOfActiveRecord(); })) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
}

void TDBGridModel::TellDataSetMoved() {
  if (OnDataSetMoved) OnDataSetMoved(DataSetRow());
}

// --- QAbstractTableModel

int TDBGridModel::rowCount(const QModelIndex& parent) const {
  // Flat table: child indexes have no rows or columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.Count());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto column = static_cast<std::size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return Cp932ToQString(CellText(index.row(), column));
    case Qt::TextAlignmentRole:
      // The column's horizontal alignment combined with vertical centring.
      return static_cast<int>(QtAlignmentOf(columns_[column].Alignment()) | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display titles within the column count get text; the vertical header gets
  // nothing.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      static_cast<std::size_t>(section) >= columns_.Count()) {
    return {};
  }
  return Cp932ToQString(columns_[static_cast<std::size_t>(section)].Title());
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TDBGridModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !atEnd_ && BrowsableDataSet() != nullptr;
}

void TDBGridModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<TRow> batch = ReadBatch();
  // An empty batch returns before beginInsertRows, which would otherwise get a last row before its
  // first.
  if (batch.empty()) return;
  const int first = rowCount();
  // With 256 rows present and a batch of 88, rows 256 to 343 are inserted.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
  Append(std::move(batch));
  endInsertRows();
}

}  // namespace kura
