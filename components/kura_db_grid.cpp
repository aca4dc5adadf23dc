/*
 * Implements a Qt table view that shows a dataset through TDBGridModel. It has an indicator column
 * marking the current row, and each cell is painted by a delegate that calls PaintCell. Column
 * widths live in the model's columns. Resizing a header section writes the new width back, while a
 * model reset, a resize, a show or an option change applies the stored widths and runs the width
 * rule (AdjustColumnWidths). Two flags break feedback loops: fitting_ silences section-resize
 * signals while widths are pushed to the header, and following_ keeps a row change made to follow
 * the dataset from moving the dataset back. While a cell is painted, canvas_ and drawingRow_
 * belong to that cell.
 */
#include "components/kura_db_grid.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "components/grid_width_adjustment.h"

namespace kura {

namespace {

// The indicator's width in pixels; it is reset to this whenever the columns are rebuilt.
constexpr int kIndicatorWidth = 11;
// Rows are the text's height plus this (and the grid line).
constexpr int kRowPadding = 3;
// The text is inset by this many pixels on each side of a cell.
constexpr int kTextMargin = 2;
// Wheel units of one step (one notch of a common mouse).
constexpr int kWheelStep = 120;

// The indicator column: sections without numbers, a triangle on the current row.
class TIndicatorHeader : public QHeaderView {
 public:
  explicit TIndicatorHeader(QTableView& view) : QHeaderView(Qt::Vertical, &view), view_(view) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    // The style leaves the painter clipped to nothing after drawing a section.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // For an 11-pixel section this gives min(6, 6) = 6. At 6 pixels it gives 1, which is below 2,
    // so no mark is drawn.
    const int width = std::min(rect.width() - 5, 6);
    if (logicalIndex != view_.currentIndex().row() || width < 2) return;
    const QPointF centre = QRectF(rect).center();
    // The triangle points right. With size 6 it spans x from centre-3 to centre+3 and y from
    // centre-6 to centre+6.
    const QPolygonF mark({{centre.x() - width / 2.0, centre.y() - width},
                          {centre.x() - width / 2.0, centre.y() + width},
                          {centre.x() + width / 2.0, centre.y()}});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::WindowText));
    painter->drawPolygon(mark);
    painter->restore();
  }

 private:
  const QTableView& view_;
};

}  // namespace

// Hands each data cell to the grid with the style's options of the cell.
class TGridCellDelegate : public QStyledItemDelegate {
 public:
  explicit TGridCellDelegate(TKuraDBGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A copy is filled from the index so the caller's option stays unchanged; it gives PaintCell
    // the cell's state, palette and rect.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    grid_.PaintCell(*painter, cell, index);
  }

 private:
  TKuraDBGrid& grid_;
};

QPainter& TGridCanvas::Painter() const {
  if (painter_ == nullptr) throw std::logic_error("TGridCanvas: no cell is being drawn");
  return *painter_;
}

TKuraDBGrid::TKuraDBGrid(QWidget* parent)
    : QTableView(parent),
      titleFont_(font()),
      indicatorWidth_(kIndicatorWidth),
      model_(new TDBGridModel(Fonts(), this)) {
  setVerticalHeader(new TIndicatorHeader(*this));
  setModel(model_);
  setItemDelegate(new TGridCellDelegate(*this));
  // The grid itself never edits cells.
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  // A wheel step or an arrow at the edge scrolls by whole rows.
  setVerticalScrollMode(ScrollPerItem);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  QHeaderView* titles = horizontalHeader();
  titles->setFont(titleFont_);
  titles->setSectionsClickable(true);
  titles->setSortIndicatorShown(false);
  titles->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  // A width the rule gave the indicator does not carry over to new columns.
  model_->OnColumnsRebuilt = [this] { indicatorWidth_ = kIndicatorWidth; };
  model_->OnDataSetMoved = [this](int row) { FollowDataSet(row); };
  // After the header has made its sections again for the new columns.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    ApplyColumnWidths();
    RunWidthRule();
  });
  connect(titles, &QHeaderView::sectionResized, this, [this](int logicalIndex, int /*oldSize*/, int newSize) {
    // Signals caused by ApplyColumnWidths, and those for unknown sections, are ignored.
    if (fitting_ || logicalIndex < 0 || static_cast<std::size_t>(logicalIndex) >= Columns().Count()) return;
    // The grid line is taken back off: a 65-pixel section with lines shown stores 64, the inverse
    // of ApplyColumnWidths.
    model_->Columns()[static_cast<std::size_t>(logicalIndex)].SetWidth(std::max(newSize - GridLineWidth(), 0));
    RunWidthRule();
  });
  connect(titles, &QHeaderView::sectionClicked, this, [this](int logicalIndex) {
    if (!OnTitleClick || logicalIndex < 0 || static_cast<std::size_t>(logicalIndex) >= Columns().Count()) return;
    const TColumn column = Columns()[static_cast<std::size_t>(logicalIndex)];
    model_->Attempt([&] { OnTitleClick(column); });
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    verticalHeader()->viewport()->update();
    // A row change that FollowDataSet makes is not passed back to the dataset.
    if (!following_ && current.isValid()) model_->MoveDataSetTo(current.row());
  });
  // This runs last, so the headers and widths get the default options' state.
  SetOptions(options_);
}

// The model, the headers and the selection model are destroyed after the grid's own
// members: none of their signals may reach the grid any more.
TKuraDBGrid::~TKuraDBGrid() {
  for (const QObject* sender : {static_cast<QObject*>(model_), static_cast<QObject*>(selectionModel()),
                                static_cast<QObject*>(horizontalHeader())}) {
    // Every connection from these senders to the grid is cut before they outlive it.
    disconnect(sender, nullptr, this, nullptr);
  }
}

void TKuraDBGrid::SetOptions(TDBGridOptions options) {
  options_ = options;
  horizontalHeader()->setVisible(options_.testFlag(dgTitles));
  verticalHeader()->setVisible(options_.testFlag(dgIndicator));
  horizontalHeader()->setSectionResizeMode(options_.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                             : QHeaderView::Fixed);
  // Qt draws all grid lines or none, so either line option turns them on.
  setShowGrid(options_.testAnyFlags(dgColLines | dgRowLines));
  setTabKeyNavigation(options_.testFlag(dgTabs));
  setSelectionBehavior(options_.testFlag(dgRowSelect) ? SelectRows : SelectItems);
  UpdateRowHeight();
  ApplyColumnWidths();
  RunWidthRule();
  viewport()->update();
}

void TKuraDBGrid::SetTitleFont(const QFont& font) {
  titleFont_ = font;
  horizontalHeader()->setFont(titleFont_);
  model_->SetColumnFonts(Fonts());
}

void TKuraDBGrid::SetFitColumns(bool fit) {
  fitColumns_ = fit;
  RunWidthRule();
}

int TKuraDBGrid::GridLineWidth() const noexcept { return showGrid() ? 1 : 0; }

void TKuraDBGrid::UpdateRowHeight() {
  // For example, a 13-pixel font with lines shown gives rows of 13 + 3 + 1 = 17 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding + GridLineWidth());
}

void TKuraDBGrid::ApplyColumnWidths() {
  // While fitting_ is held, the sectionResized signals raised by resizeSection are ignored.
  const TScopedFlag fitting(fitting_);
  const int line = GridLineWidth();
  verticalHeader()->setFixedWidth(indicatorWidth_ + line);
  for (std::size_t i = 0; i < Columns().Count(); ++i) {
    // Each section is its stored width plus the grid line.
    horizontalHeader()->resizeSection(static_cast<int>(i), Columns()[i].Width() + line);
  }
}

// Before the grid is shown its viewport has no real size yet; the show runs the rule.
void TKuraDBGrid::RunWidthRule() {
  if (fitting_ || !isVisible()) return;
  const bool indicator = !verticalHeader()->isHidden();
  std::vector<int> widths;
  // The indicator comes first and the columns follow in order; the results are read back in the
  // same order below.
  if (indicator) widths.push_back(indicatorWidth_);
  TDBGridColumns& columns = model_->Columns();
  for (std::size_t i = 0; i < columns.Count(); ++i) widths.push_back(columns[i].Width());
  // The indicator is a column of the client area.
  const int clientWidth = viewport()->width() + (indicator ? verticalHeader()->width() : 0);
  const std::vector<int> adjusted = AdjustColumnWidths(widths, GridLineWidth(), clientWidth, fitColumns_);
  // Applying only real changes ends a loop of resize signals and rule runs.
  if (adjusted == widths) return;
  auto width = adjusted.begin();
  if (indicator) indicatorWidth_ = *width++;
  for (std::size_t i = 0; i < columns.Count(); ++i) columns[i].SetWidth(*width++);
  ApplyColumnWidths();
}

void TKuraDBGrid::FollowDataSet(int row) {
  const TScopedFlag following(following_);
  // A negative row means there is no current record, so nothing is selected.
  if (row < 0) {
    selectionModel()->clear();
    return;
  }
  // The current column is kept; with no current index the column is -1, which becomes 0.
  setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)));
}

const std::string& TKuraDBGrid::CellText(std::int32_t dataCol) const {
  if (!drawingRow_) throw std::logic_error("TKuraDBGrid::CellText: no cell is being drawn");
  if (dataCol < 0) throw std::out_of_range("TKuraDBGrid::CellText: no such column");
  // The row is the one PaintCell set for the cell being drawn.
  return model_->CellText(*drawingRow_, static_cast<std::size_t>(dataCol));
}

void TKuraDBGrid::PaintCell(QPainter& painter, QStyleOptionViewItem cell, const QModelIndex& index) {
  // The style draws only the cell's background and focus; the text is left to the handler or
  // DefaultDrawColumnCell.
  cell.text.clear();
  // Without focus the selection is hidden unless dgAlwaysShowSelection is set.
  if (!options_.testFlag(dgAlwaysShowSelection) && !hasFocus()) cell.state &= ~QStyle::State_Selected;
  style()->drawControl(QStyle::CE_ItemViewItem, &cell, &painter, this);

  TGridDrawState state;
  state.setFlag(gdSelected, cell.state.testFlag(QStyle::State_Selected));
  state.setFlag(gdFocused, cell.state.testFlag(QStyle::State_HasFocus));
  // The colour group follows the cell's state: disabled, then active, otherwise inactive.
  const QPalette::ColorGroup group = !cell.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
                                     : cell.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                                                 : QPalette::Inactive;
  // The canvas and the row belong to this cell only, also when a handler raises.
  struct TDrawing {
    TKuraDBGrid& grid;
    QPainter& painter;
    // The painter's state is saved once here and restored in the destructor, so a handler's
    // changes do not leak into the next cell.
    TDrawing(TKuraDBGrid& drawingGrid, QPainter& cellPainter, int row) : grid(drawingGrid), painter(cellPainter) {
      painter.save();
      grid.canvas_.painter_ = &painter;
      grid.drawingRow_ = row;
    }
    ~TDrawing() {
      grid.drawingRow_.reset();
      grid.canvas_.painter_ = nullptr;
      painter.restore();
    }
    TDrawing(const TDrawing&) = delete;
    TDrawing& operator=(const TDrawing&) = delete;
  };
  const TDrawing drawing(*this, painter, index.row());
  painter.setFont(font());
  // Selected cells use the palette's highlighted text colour, others the text colour.
  canvas_.fontColor_ =
      cell.palette.color(group, state.testFlag(gdSelected) ? QPalette::HighlightedText : QPalette::Text);
  const TColumn& column = Columns()[static_cast<std::size_t>(index.column())];
  model_->Attempt([&] {
    if (OnDrawColumnCell) {
      OnDrawColumnCell(cell.rect, index.column(), column, state);
    } else {
      DefaultDrawColumnCell(cell.rect, index.column(), column, state);
    }
  });
}

void TKuraDBGrid::DefaultDrawColumnCell(const QRect& rect, std::int32_t dataCol, const TColumn& column,
                                        TGridDrawState /*state*/) {
  const QString text = Cp932ToQString(CellText(dataCol));
  QPainter& painter = canvas_.Painter();
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setPen(canvas_.FontColor());
  // The column's horizontal alignment is combined with vertical centring on one line; the clip
  // rect set above bounds the text instead of Qt's clipping.
  const int flags = static_cast<int>(QtAlignmentOf(column.Alignment()) | Qt::AlignVCenter) | Qt::TextSingleLine |
                    Qt::TextDontClip;
  painter.drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0), flags, text);
  painter.restore();
}

void TKuraDBGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  RunWidthRule();
}

void TKuraDBGrid::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  RunWidthRule();
}

void TKuraDBGrid::wheelEvent(QWheelEvent* event) {
  const QWidget* focus = QApplication::focusWidget();
  // With focus inside the viewport the wheel event is ignored, so it passes on to the parent
  // widget.
  if (focus != nullptr && viewport()->isAncestorOf(focus)) {
    event->ignore();
    return;
  }
  // Partial wheel deltas build up across events: two events of 60 scroll one row up, and -240
  // scrolls two rows down.
  wheelRemainder_ += event->angleDelta().y();
  for (; wheelRemainder_ >= kWheelStep; wheelRemainder_ -= kWheelStep) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  }
  for (; wheelRemainder_ <= -kWheelStep; wheelRemainder_ += kWheelStep) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  event->accept();
}

void TKuraDBGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  // Only a font change needs the row height and the column fonts to follow.
  if (event->type() != QEvent::FontChange) return;
  UpdateRowHeight();
  model_->SetColumnFonts(Fonts());
}

}  // namespace kura
