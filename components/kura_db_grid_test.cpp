/*
 * Tests the data grid against a real table of kPeople records read through a query with persistent
 * fields. The fixture fills the table, adds three fields to the query with one hidden, links
 * query, data source and grid, and sizes the grid. Each test opens the query itself, so the grid's
 * columns and rows are made when the dataset opens. Tests drive the grid with mouse and wheel
 * events sent through QApplication::sendEvent. They check the dataset's current record, the
 * model's rows and texts, header section sizes and the pixels of grabbed images.
 */
#include "components/kura_db_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "components/components_test_support.h"
#include "components/kura_query.h"
#include "platform/browser/qt_test_application.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/typed_fields.h"
#include "platform/text/charset.h"

namespace kura {
namespace {

using platform::TAlignment;

// Registers the Qt application environment once for the whole test program, since widgets need a
// QApplication before any fixture builds a grid; the variable exists only for that side effect.
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new browser_test::TApplicationEnvironment<QApplication>);

constexpr int kPeople = 600;

// "P" and the row padded to three digits, e.g. row 42 gives "P042"; 8 bytes hold that and the
// terminator, and snprintf truncates rather than overruns for wider numbers.
std::string NameOf(int row) {
  char name[8];
  std::snprintf(name, sizeof name, "P%03d", row);
  return name;
}

// Some ages are null; they show as empty cells.
bool AgeIsNull(int row) { return row % 7 == 3; }
// Rows 3, 10, 17, … have a null age and expect an empty cell; row 4 expects "4".
std::string AgeTextOf(int row) { return AgeIsNull(row) ? "" : std::to_string(row); }

// People with kPeople records (P000, age 0, ...), shown through a query with persistent
// fields in a grid: Name titled "名前" and Age right-aligned as columns, City hidden.
class KuraDBGridTest : public components_test::TComponentsTest {
 protected:
  // The table is filled in an inner scope, so that table object is gone before the query is set up
  // on the same directory.
  void SetUp() override {
    CreatePeople();
    {
      TKuraTable people;
      Point(people);
      people.Open();
      for (int row = 0; row < kPeople; ++row) {
        people.Append();
        people.FieldByName("Name").SetAsString(NameOf(row));
        // A null row skips SetAsInteger, leaving Age unset.
        if (!AgeIsNull(row)) people.FieldByName("Age").SetAsInteger(row);
        people.FieldByName("City").SetAsString("Oslo");
        people.Post();
      }
    }
    // The fields are added before the query opens, so they are persistent and the grid builds its
    // columns from them; City is hidden, which leaves two columns.
    query_.SetDatabaseName(directory_.Path());
    query_.SetSQL({"SELECT * FROM People"});
    AddField(std::make_unique<platform::TStringField>(), "Name", title_, 12, TAlignment::taLeftJustify);
    AddField(std::make_unique<platform::TIntegerField>(), "Age", "Age", 4, TAlignment::taRightJustify);
    AddField(std::make_unique<platform::TStringField>(), "City", "City", 10, TAlignment::taLeftJustify)
        .SetVisible(false);
    source_.SetDataSet(&query_);
    grid_.SetDataSource(&source_);
    // A fixed size gives the width tests a known client width.
    grid_.resize(500, 300);
  }

  // Returns the field the query now holds, so a caller can still change it, as City is hidden.
  platform::TField& AddField(std::unique_ptr<platform::TField> field, const char* name, const std::string& title,
                             int width, TAlignment alignment) {
    field->SetFieldName(name);
    if (field->DataType() == platform::TFieldType::ftString) field->SetSize(10);
    field->SetDisplayLabel(title);
    field->SetDisplayWidth(width);
    field->SetAlignment(alignment);
    return query_.AddField(std::move(field));
  }

  TDBGridModel& Model() { return grid_.GridModel(); }
  std::string Name() { return query_.FieldByName("Name").AsString(); }
  int VerticalPosition() { return grid_.verticalScrollBar()->value(); }

  // Sends a wheel turn of `delta` units over the rows; whether the grid took it.
  bool Wheel(int delta) {
    // The delta is the vertical angle delta, 120 units per wheel step; it goes to the viewport,
    // where the grid's wheelEvent handles it.
    QWheelEvent event(QPointF(20, 20), grid_.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_.viewport(), &event);
    return event.isAccepted();
  }

  // A press then a release at the same point, so the widget sees a whole click.
  static void Click(QWidget& widget, QPoint at) {
    const QPointF global = widget.mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
  }

  // Kept in cp932 like the grid's texts; headerData gives it back as a UTF-8 QString.
  const std::string title_ = platform::Utf8ToCp932("名前");
  TKuraQuery query_;
  platform::TDataSource source_;
  TKuraDBGrid grid_;
};

TEST_F(KuraDBGridTest, ColumnsAreTheVisibleFieldsWithTheirTitlesWidthsAndAlignment) {
  query_.Open();
  const TDBGridColumns& columns = grid_.Columns();
  ASSERT_EQ(columns.Count(), 2u);
  EXPECT_EQ(columns[0].Field(), &query_.FieldByName("Name"));
  EXPECT_EQ(columns[0].Title(), title_);
  EXPECT_EQ(columns[1].FieldName(), "Age");
  EXPECT_EQ(columns[1].Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(Model().headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("名前"));
  EXPECT_EQ(Model().data(Model().index(0, 1), Qt::TextAlignmentRole).toInt(),
            static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));

  // DisplayWidth characters of the grid font, or the title in the title font when wider.
  const int charWidth = QFontMetrics(grid_.font()).averageCharWidth();
  // With an average char width of 7: 12 * 7 - 3 + 3 = 84.
  EXPECT_EQ(columns[0].Width(), 12 * charWidth - charWidth / 2 + 3);
  // Four times the point size makes the "Age" title wider than its 4 display characters, so the
  // title width plus 4 wins.
  QFont wideTitles = grid_.font();
  wideTitles.setPointSize(wideTitles.pointSize() * 4);
  grid_.SetTitleFont(wideTitles);
  EXPECT_EQ(grid_.Columns()[1].Width(), QFontMetrics(wideTitles).horizontalAdvance("Age") + 4);

  // Closed, the persistent fields' columns stay without their fields.
  query_.Close();
  ASSERT_EQ(grid_.Columns().Count(), 2u);
  EXPECT_EQ(grid_.Columns()[0].Field(), nullptr);
  EXPECT_EQ(Model().rowCount(), 0);
}

TEST_F(KuraDBGridTest, RowsAreTheRecordsReadInBatchesAsTheViewScrolls) {
  query_.Open();
  // Opening reads one batch; reading moved the dataset and then put it back on the first record.
  ASSERT_EQ(Model().rowCount(), TDBGridModel::kBatchRows);
  // Reading put the dataset back where the open left it.
  EXPECT_TRUE(query_.Bof());
  EXPECT_EQ(Name(), NameOf(0));

  grid_.show();
  // Each jump of the scroll bar to its end lets the view fetch more rows during processEvents; ten
  // tries bound the loop.
  for (int tries = 0; tries < 10 && Model().rowCount() < kPeople; ++tries) {
    grid_.verticalScrollBar()->setValue(grid_.verticalScrollBar()->maximum());
    QApplication::processEvents();
  }
  ASSERT_EQ(Model().rowCount(), kPeople);
  EXPECT_FALSE(Model().canFetchMore(QModelIndex()));
  for (int row = 0; row < kPeople; ++row) {
    ASSERT_EQ(Model().CellText(row, 0), NameOf(row)) << row;
    ASSERT_EQ(Model().CellText(row, 1), AgeTextOf(row)) << row;
  }
  EXPECT_EQ(Model().data(Model().index(599, 0)).toString(), QString("P599"));
  // After all reads the dataset is still on the first record.
  EXPECT_EQ(Name(), NameOf(0));

  // Opened again on other records, the grid shows those.
  query_.Close();
  // Rows 0, 1, 2, 4 and 5 match, because row 3's null age fails the comparison, so row index 3 is
  // P004.
  query_.SetSQL({"SELECT * FROM People WHERE Age < 6"});
  query_.Open();
  ASSERT_EQ(Model().rowCount(), 5);
  EXPECT_EQ(Model().CellText(3, 0), "P004");
  // The persistent column now refers to the field of the reopened query.
  EXPECT_EQ(grid_.Columns()[1].Field(), &query_.FieldByName("Age"));
}

TEST_F(KuraDBGridTest, CurrentRowAndDataSetFollowEachOther) {
  query_.Open();
  grid_.show();
  EXPECT_EQ(grid_.currentIndex().row(), 0);

  // The user moves the current row: the dataset goes to that record.
  grid_.setCurrentIndex(Model().index(42, 1));
  EXPECT_EQ(Name(), NameOf(42));
  grid_.scrollToTop();
  // Scrolled to the top first, so row 2 is visible and its visualRect lies in the viewport.
  Click(*grid_.viewport(), grid_.visualRect(Model().index(2, 0)).center());
  EXPECT_EQ(Name(), NameOf(2));

  // The dataset moved by someone else: the view's current row follows.
  query_.MoveBy(10);
  EXPECT_EQ(grid_.currentIndex().row(), 12);
  EXPECT_EQ(Model().rowCount(), TDBGridModel::kBatchRows);
  // The last record lies beyond the rows read, so the view has no current row.
  query_.Last();
  EXPECT_FALSE(grid_.currentIndex().isValid());
  EXPECT_EQ(Name(), NameOf(kPeople - 1));
  query_.First();
  EXPECT_EQ(grid_.currentIndex().row(), 0);
}

TEST_F(KuraDBGridTest, ChangesElsewhereShowAndAnEditIsNeverEndedByTheGrid) {
  TKuraTable people;
  Point(people);
  source_.SetDataSet(&people);
  people.Open();
  // Default fields: every field is a column.
  ASSERT_EQ(grid_.Columns().Count(), 3u);
  EXPECT_EQ(grid_.Columns()[2].FieldName(), "City");
  grid_.show();

  people.MoveBy(5);
  people.Edit();
  people.FieldByName("Name").SetAsString("Changed");
  // An unposted edit already shows in the row.
  EXPECT_EQ(Model().CellText(5, 0), "Changed");
  // Reading more would move the dataset and so post the edit: nothing is read meanwhile.
  grid_.verticalScrollBar()->setValue(grid_.verticalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_EQ(people.State(), platform::TDataSetState::dsEdit);
  EXPECT_EQ(Model().rowCount(), TDBGridModel::kBatchRows);

  people.Post();
  EXPECT_EQ(Model().CellText(5, 0), "Changed");
  EXPECT_EQ(grid_.currentIndex().row(), 5);
  // After the delete, row 5 shows the record that followed it.
  people.Delete();
  EXPECT_EQ(Model().CellText(5, 0), NameOf(6));

  // Closed, the default fields and so the columns are gone.
  people.Close();
  EXPECT_EQ(grid_.Columns().Count(), 0u);
}

TEST_F(KuraDBGridTest, DrawHandlerReadsTheRowsTextsAndColoursTheDefaultDrawing) {
  query_.Open();
  grid_.show();
  // Outside of painting, neither the cell text nor the painter is available.
  EXPECT_THROW(grid_.CellText(0), std::logic_error);
  EXPECT_THROW(grid_.Canvas().Painter(), std::logic_error);

  std::map<std::string, std::string> agesDrawn;
  grid_.OnDrawColumnCell = [&](const QRect& rect, std::int32_t dataCol, const TColumn& column, TGridDrawState state) {
    // While column 1 is drawn, column 0's text of the same row is read too, pairing each name with
    // its age.
    if (dataCol == 1) agesDrawn[grid_.CellText(0)] = grid_.CellText(1);
    if (column.FieldName() == "Name") grid_.Canvas().SetFontColor(Qt::red);
    grid_.DefaultDrawColumnCell(rect, dataCol, column, state);
  };
  // grab paints the widget at once, running the handler for each visible cell.
  const QImage image = grid_.grab().toImage();
  ASSERT_GE(agesDrawn.size(), 5u);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(agesDrawn[NameOf(row)], AgeTextOf(row));

  // Red text in the Name cells only (row 1 is not selected).
  const auto redPixelsIn = [&](const QModelIndex& index) {
    // visualRect is in viewport coordinates; shifting it by the viewport's offset indexes the
    // grabbed image of the whole grid.
    const QRect cell = grid_.visualRect(index).translated(grid_.viewport()->mapTo(&grid_, QPoint(0, 0)));
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) {
        const QColor colour = image.pixelColor(x, y);
        // Strongly red pixels only; anti-aliased edges may fall below the threshold, so the test
        // only checks for more than zero.
        if (colour.red() > 160 && colour.green() < 90 && colour.blue() < 90) ++count;
      }
    }
    return count;
  };
  // Row 0 is current after the open, so row 1 draws in the handler's red, not in the
  // highlighted-text colour.
  EXPECT_GT(redPixelsIn(Model().index(1, 0)), 0);
  EXPECT_EQ(redPixelsIn(Model().index(1, 1)), 0);

  // The indicator marks the current row only.
  grid_.setCurrentIndex(Model().index(2, 0));
  const QImage indicator = grid_.verticalHeader()->viewport()->grab().toImage();
  const auto markPixelsIn = [&](int row) {
    const QHeaderView& header = *grid_.verticalHeader();
    int count = 0;
    // Dark pixels (gray below 64) between a section's top and the next section's top count as the
    // indicator mark.
    for (int y = header.sectionViewportPosition(row); y < header.sectionViewportPosition(row + 1); ++y) {
      for (int x = 0; x < indicator.width(); ++x) count += qGray(indicator.pixel(x, y)) < 64 ? 1 : 0;
    }
    return count;
  };
  EXPECT_GT(markPixelsIn(2), 0);
  EXPECT_EQ(markPixelsIn(0), 0);
  EXPECT_EQ(markPixelsIn(1), 0);
}

TEST_F(KuraDBGridTest, TitleClicksNameTheirColumn) {
  query_.Open();
  grid_.show();
  std::string clicked;
  grid_.OnTitleClick = [&](const TColumn& column) { clicked = column.FieldName(); };
  QHeaderView& titles = *grid_.horizontalHeader();
  // The middle of section 1 on the title row names the Age column.
  Click(*titles.viewport(), QPoint(titles.sectionViewportPosition(1) + titles.sectionSize(1) / 2, titles.height() / 2));
  EXPECT_EQ(clicked, "Age");
}

TEST_F(KuraDBGridTest, HandlersThatRaiseAreReportedAndNeverCrossQt) {
  query_.Open();
  grid_.show();
  std::vector<std::string> reported;
  grid_.GridModel().OnError = [&](const std::exception& error) { reported.emplace_back(error.what()); };
  grid_.OnDrawColumnCell = [](const QRect&, std::int32_t, const TColumn&, TGridDrawState) {
    throw std::runtime_error("draw failed");
  };
  grid_.OnTitleClick = [](const TColumn&) { throw std::runtime_error("click failed"); };
  grid_.grab();
  QHeaderView& titles = *grid_.horizontalHeader();
  Click(*titles.viewport(), QPoint(titles.sectionViewportPosition(0) + 4, titles.height() / 2));
  ASSERT_FALSE(reported.empty());
  // The grab runs before the click, so the draw error is reported first and the click error last.
  EXPECT_EQ(reported.front(), "draw failed");
  EXPECT_EQ(reported.back(), "click failed");

  // An error handler that raises too is only warned of.
  grid_.GridModel().OnError = [](const std::exception&) { throw std::runtime_error("handler failed"); };
  // This must finish without an exception leaving the grab.
  grid_.grab();
}

TEST_F(KuraDBGridTest, TheWheelScrollsOneRowPerStepUnlessAnEditorHasFocus) {
  query_.Open();
  grid_.show();
  ASSERT_EQ(VerticalPosition(), 0);
  // Negative delta scrolls down: one step of 120 gives one row.
  EXPECT_TRUE(Wheel(-120));
  EXPECT_EQ(VerticalPosition(), 1);
  Wheel(-360);
  EXPECT_EQ(VerticalPosition(), 4);
  Wheel(120);
  EXPECT_EQ(VerticalPosition(), 3);
  // Half steps add up.
  Wheel(-60);
  EXPECT_EQ(VerticalPosition(), 3);
  Wheel(-60);
  EXPECT_EQ(VerticalPosition(), 4);

  auto* editor = new QLineEdit;
  grid_.setIndexWidget(Model().index(5, 0), editor);
  // The window is made active so setFocus really gives the editor focus.
  QApplication::setActiveWindow(&grid_);
  editor->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), editor);
  // With the editor focused the wheel is left unaccepted, and the position stays.
  EXPECT_FALSE(Wheel(-120));
  EXPECT_EQ(VerticalPosition(), 4);
}

TEST_F(KuraDBGridTest, WidthsFollowTheWidthRuleAndTheUser) {
  query_.Open();
  grid_.show();
  QHeaderView& titles = *grid_.horizontalHeader();
  // The client width counts the indicator (vertical header) with the viewport.
  const int clientWidth = grid_.viewport()->width() + grid_.verticalHeader()->width();

  // A column made wider than half the grid is cut back to the half (plus its line).
  titles.resizeSection(0, clientWidth);
  EXPECT_EQ(grid_.Columns()[0].Width(), clientWidth / 2);
  EXPECT_EQ(titles.sectionSize(0), clientWidth / 2 + 1);
  // The user's width stays when the records are read again.
  titles.resizeSection(1, 80);
  query_.First();
  EXPECT_EQ(grid_.Columns()[1].Width(), 79);
  EXPECT_EQ(titles.sectionSize(1), 80);

  // Fitted, the indicator and the columns fill the client width exactly.
  grid_.SetFitColumns(true);
  QApplication::processEvents();
  // The width rule also runs on resize, so the sum still matches after the grid grows.
  EXPECT_EQ(titles.sectionSize(0) + titles.sectionSize(1), grid_.viewport()->width());
  grid_.resize(800, 300);
  QApplication::processEvents();
  EXPECT_EQ(titles.sectionSize(0) + titles.sectionSize(1), grid_.viewport()->width());
}

}  // namespace
}  // namespace kura
