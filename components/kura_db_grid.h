#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QRect>
#include <QTableView>

#include "components/db_grid_model.h"
#include "components/grid_columns.h"
#include "platform/dataset/data_source.h"

class QPainter;
class QStyleOptionViewItem;

namespace kura {

// What the data grid shows and lets the user do.
enum TDBGridOption : std::uint16_t {
  dgTitles = 0x001,               // the title row (horizontal header)
  dgIndicator = 0x002,            // the indicator column: a mark on the current row
  dgColumnResize = 0x004,         // the user may resize columns
  dgColLines = 0x008,             // grid lines (Qt draws both kinds or none: either shows them)
  dgRowLines = 0x010,              // grid lines too
  dgTabs = 0x020,                 // Tab moves between cells instead of between controls
  dgRowSelect = 0x040,            // whole rows are selected
  dgEditing = 0x080,              // kept as set, without effect: the grid never edits
  dgAlwaysShowSelection = 0x100,  // the selection shows also while the grid lacks focus
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

// The state of a cell being drawn.
enum TGridDrawStateFlag : std::uint8_t {
  gdSelected = 0x1,  // the cell is selected (and the selection shows)
  gdFocused = 0x2,   // the cell is the current one and the grid has focus
};
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// Where a cell is drawn: the painter of the cell being drawn and the colour its text takes
// (the palette's text colour, the highlighted-text colour for a selected cell, until a
// draw handler sets another).
class TGridCanvas {
 public:
  // Requires a cell being drawn (std::logic_error otherwise).
  QPainter& Painter() const;
  // The colour DefaultDrawColumnCell draws the text in.
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& colour) { fontColor_ = colour; }

 private:
  friend class TKuraDBGrid;

  QPainter* painter_ = nullptr;
  QColor fontColor_;
};

class TGridCellDelegate;

// The data grid: a read-only table view of the records of a data source's dataset, one
// column per visible field (TDBGridColumns), the rows read in batches as the view scrolls
// (TDBGridModel). The current row follows the dataset's active record and moving it moves
// the dataset. Cells are drawn through OnDrawColumnCell (else DefaultDrawColumnCell);
// title clicks go to OnTitleClick. Column widths follow the width rule
// (grid_width_adjustment.h) whenever the columns or the grid's size change. Editing is not
// supported: no cell is editable whatever the options say.
class TKuraDBGrid : public QTableView {
 public:
  explicit TKuraDBGrid(QWidget* parent = nullptr);
  ~TKuraDBGrid() override;

  // The source whose dataset the grid shows; null for none.
  platform::TDataSource* DataSource() const noexcept { return model_->DataSource(); }
  // Shows the dataset of `source` (null: nothing); the columns are made again.
  void SetDataSource(platform::TDataSource* source) { model_->SetDataSource(source); }

  // Initially titles, indicator, column resizing, column and row lines and tabs; a change
  // shows at once.
  TDBGridOptions Options() const noexcept { return options_; }
  void SetOptions(TDBGridOptions options);

  // The font of the titles; initially the grid's font (QWidget::font()) when made. The
  // columns are made again with widths for the new font.
  const QFont& TitleFont() const noexcept { return titleFont_; }
  void SetTitleFont(const QFont& font);

  // Whether the columns are made to fill the grid's width exactly; initially false.
  bool FitColumns() const noexcept { return fitColumns_; }
  void SetFitColumns(bool fit);

  // The columns; each header section is its column's width plus the grid line.
  const TDBGridColumns& Columns() const noexcept { return model_->Columns(); }
  // The model (its OnError reports failed reads of the dataset).
  TDBGridModel& GridModel() const noexcept { return *model_; }

  // The canvas of the cell being drawn.
  TGridCanvas& Canvas() noexcept { return canvas_; }
  // The cp932 display text of column `dataCol` in the row being drawn. Requires a cell
  // being drawn (std::logic_error otherwise) and a column of the grid (std::out_of_range).
  const std::string& CellText(std::int32_t dataCol) const;
  // Draws the cell's text in the canvas's font colour with the column's alignment,
  // vertically centred, 2 pixels from the sides, clipped to `rect`. Requires a cell being
  // drawn.
  void DefaultDrawColumnCell(const QRect& rect, std::int32_t dataCol, const TColumn& column, TGridDrawState state);

  // Draws each data cell (after its background and selection); Canvas() and CellText are
  // those of the cell. What it raises goes to GridModel().OnError (no exception may cross
  // Qt's painting); the cell then stays as far as it was drawn.
  std::function<void(const QRect& rect, std::int32_t dataCol, const TColumn& column, TGridDrawState state)>
      OnDrawColumnCell;
  // A click on a column's title (a copy: the handler may make the columns again). What it
  // raises goes to GridModel().OnError.
  std::function<void(const TColumn& column)> OnTitleClick;

 protected:
  // Both run the width rule for the new client width.
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // One row per wheel step (120 units), unless an editor in the grid has focus.
  void wheelEvent(QWheelEvent* event) override;
  // A new grid font makes the columns again.
  void changeEvent(QEvent* event) override;

 private:
  friend class TGridCellDelegate;

  // Draws the cell of `index`: background and selection as the style does, then the draw
  // handler or DefaultDrawColumnCell with the canvas set up.
  void PaintCell(QPainter& painter, QStyleOptionViewItem cell, const QModelIndex& index);
  // 1 while grid lines show, else 0.
  int GridLineWidth() const noexcept;
  // The grid font and the title font.
  TColumnFonts Fonts() const { return {font(), titleFont_}; }
  // Rows as high as the grid font's text plus a little and the line.
  void UpdateRowHeight();
  // Header section sizes (and the indicator's width) from the column widths.
  void ApplyColumnWidths();
  // Runs the width rule over the indicator and the columns (only while shown).
  void RunWidthRule();
  // Makes the dataset's active record (`row`, -1: not read) the current row.
  void FollowDataSet(int row);

  TDBGridOptions options_ = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs;
  QFont titleFont_;
  bool fitColumns_ = false;
  // The indicator column's width without its grid line; the width rule may narrow it.
  int indicatorWidth_;
  // Set while the grid changes widths itself / moves its current row to the dataset's.
  bool fitting_ = false;
  bool following_ = false;
  // Wheel movement not yet turned into whole steps.
  int wheelRemainder_ = 0;
  TGridCanvas canvas_;
  // The row of the cell being drawn.
  std::optional<int> drawingRow_;
  TDBGridModel* model_;
};

}  // namespace kura
