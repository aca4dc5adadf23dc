/*
 * Drives the quest window end to end against a sample site server from a fresh working directory
 * with an empty table Quest. The window's run waits for pages while still handling events, so a
 * click on Run returns only when the run has ended and the checks after it see the finished state.
 * TMessageBoxAnswerer dismisses the modal message boxes the window raises and records their texts.
 * The tests cover the run and its sorting, the HR box and file, a page that never answers, an HR
 * file that cannot be written, a title click during a run, and closing during a run.
 */
#include "app/fvke_quest.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/c_file.h"
#include "app/cell_colour.h"
#include "app/hr_file.h"
#include "app/quest_list.h"
#include "app/quest_test_support.h"
#include "app/sample_site_server.h"
#include "platform/browser/qt_test_application.h"
#include "components/grid_columns.h"
#include "platform/text/charset.h"

namespace questlist {
namespace {

// A QApplication is set up once for every test in the binary, because the widgets below cannot be
// built without one.
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new kura::browser_test::TApplicationEnvironment<QApplication>);

// Answers every modal message box with OK while it lives, keeping their texts.
class TMessageBoxAnswerer {
 public:
  // A modal box runs its own event loop, so the timer still fires while the box is open; every 10
  // ms it checks the active modal widget and closes it if it is a message box.
  TMessageBoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts_.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    timer_.start(10);
  }
  const std::vector<std::string>& Texts() const noexcept { return texts_; }

 private:
  QTimer timer_;
  std::vector<std::string> texts_;
};

// The window in a working directory with an empty table Quest, on the sample site.
class QuestWindowTest : public ::testing::Test {
 protected:
  // The model may hand out its rows in batches, so all batches are fetched first; rowCount alone
  // could report fewer rows than the table holds.
  static std::size_t RowCount(QAbstractItemModel& model) {
    while (model.canFetchMore({})) model.fetchMore({});
    return static_cast<std::size_t>(model.rowCount());
  }
  static std::string CellText(QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString().toStdString();
  }
  // The click lands 4 pixels into the section and halfway down the header, on the header's
  // viewport, which is the widget that takes the mouse for a title click.
  void ClickTitle(TFVKE_Quest& window, int column) {
    QHeaderView& header = *window.DBG().horizontalHeader();
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(column) + 4, header.height() / 2));
  }

  // Declared before site_, so the working directory exists before the sample server is started.
  testing::TQuestWorkingDirectory directory_;
  TSampleSiteServer site_{testing::SampleSiteRoot()};
};

TEST_F(QuestWindowTest, ARunShowsTheStoredRowsSortedAndTitleClicksReSort) {
  // The file is written before the window exists, because showing the window is what reads it into
  // EHR and OwnHR.
  WriteHRFile(std::string(kHRFileName), "40");
  TFVKE_Quest window(site_.Address());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.EHR().text().toStdString(), "40");
  EXPECT_EQ(window.LVer().text().toStdString(), "Ver 0.900");
  EXPECT_TRUE(window.LCnt().text().isEmpty());

  // The run has already finished when click returns, so the count, the button and the cursor can
  // be checked at once.
  window.BRun().click();
  EXPECT_EQ(window.LCnt().text().toStdString(), "363件");
  EXPECT_TRUE(window.BRun().isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(window.OwnHR(), 40);
  // The hidden Memo holds the last page's text.
  const testing::TSamplePages sample = testing::ReadSamplePages(site_.Address());
  EXPECT_EQ(window.Memo().toPlainText(),
            kura::Cp932ToQString(sample.pages.at(site_.Address() + std::string(kQuestPagePaths.back()))));

  // The grid shows the rows in the order of the run's statement, in the nine columns.
  QAbstractItemModel& model = *window.DBG().model();
  ASSERT_EQ(RowCount(model), sample.stored.size());
  EXPECT_FALSE(window.Memo().isVisible());
  ASSERT_EQ(model.columnCount(), 9);
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString().toStdString(), "クエスト名");
  // The expected first row is the stored row with the highest HRP, ties going to the smaller
  // Level; among full ties the first one found is kept.
  const QuestRow* top = &sample.stored.front();
  for (const QuestRow& row : sample.stored) {
    if (row.HRP > top->HRP || (row.HRP == top->HRP && row.Level < top->Level)) top = &row;
  }
  EXPECT_EQ(CellText(model, 0, 2), kura::platform::Cp932ToUtf8(top->QName));
  EXPECT_EQ(CellText(model, 0, 6), std::to_string(top->HRP));

  // A condition cell the player's HR misses is drawn in its colour.
  int redRow = -1;
  // Finds the first row whose condition cell CellTextColour rates red for HR 40, passing a default
  // date.
  for (int row = 0; row < static_cast<int>(RowCount(model)) && redRow < 0; ++row) {
    const auto colour = CellTextColour("Jyouken", kura::platform::Utf8ToCp932(CellText(model, row, 1)), 40,
                                       std::chrono::year_month_day{});
    if (colour == TTextColour::tcRed) redRow = row;
  }
  ASSERT_GE(redRow, 0);
  // The cell is scrolled into view and painted before it is grabbed, and the test passes if any
  // pixel is strongly red (red above 150, green and blue below 100).
  window.DBG().scrollTo(model.index(redRow, 1), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  const QRect cell = window.DBG().visualRect(model.index(redRow, 1));
  const QImage image = window.DBG().viewport()->grab(cell).toImage();
  bool red = false;
  for (int y = 0; y < image.height() && !red; ++y) {
    for (int x = 0; x < image.width() && !red; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      red = pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
    }
  }
  EXPECT_TRUE(red) << "row " << redRow;

  window.DBG().scrollToTop();
  QApplication::processEvents();
  // Saves a picture of the window as a build artifact, taken from the top of the grid.
  std::filesystem::create_directories(KURA_ARTIFACT_DIR);
  EXPECT_TRUE(window.grab().save(KURA_ARTIFACT_DIR "/questlist-window.png"));

  // The first click on a title sorts that column ascending and a second click on the same title
  // sorts it descending.
  ClickTitle(window, 2);
  EXPECT_EQ(window.List().QData().SQL(), std::vector<std::string>{"SELECT * FROM Quest Order by QName"});
  ClickTitle(window, 2);
  EXPECT_EQ(window.List().QData().SQL(), std::vector<std::string>{"SELECT * FROM Quest Order by QName DESC"});
  {
    TMessageBoxAnswerer answerer;
    // Clicking the condition title is refused with a message box, which the answerer closes and
    // records.
    ClickTitle(window, 1);
    EXPECT_EQ(answerer.Texts(), std::vector<std::string>{"未対応"});
  }
  ClickTitle(window, 0);  // the refused click flipped the direction too
  EXPECT_EQ(window.List().QData().SQL(), std::vector<std::string>{"SELECT * FROM Quest Order by Level DESC, HRP DESC"});
  EXPECT_EQ(RowCount(model), sample.stored.size());

  // Escape anywhere closes the window, which empties the table and keeps the HR.
  QTest::keyClick(&window.DBG(), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(testing::StoredQuestRecords(), 0);
  EXPECT_EQ(ReadFileBytes(std::string(kHRFileName)), "40\r\n");
}

// Covers the three starts of the window: no HR file, a number too long to type, and text that is
// not a number.
TEST_F(QuestWindowTest, TheHRBoxTakesUpToThreeDigitsAndClosingKeepsThem) {
  {
    TFVKE_Quest window(site_.Address());
    window.show();  // no HR file yet: one is created empty
    EXPECT_EQ(ReadFileBytes(std::string(kHRFileName)), "");
    EXPECT_TRUE(window.EHR().text().isEmpty());
    EXPECT_EQ(window.OwnHR(), 0);
    // Of "4x5-" only the digits get through, the full-width digit sent next is rejected, and of
    // "67" only the 6 fits, which leaves "456".
    QTest::keyClicks(&window.EHR(), "4x5-");
    QKeyEvent fullWidthDigit(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("６"));
    QApplication::sendEvent(&window.EHR(), &fullWidthDigit);
    QTest::keyClicks(&window.EHR(), "67");
    EXPECT_EQ(window.EHR().text().toStdString(), "456");
    EXPECT_EQ(window.OwnHR(), 0);  // typing changes the colours only after the next run
    // Focus only moves inside the active window, so the window is made active before Tab is
    // pressed.
    QApplication::setActiveWindow(&window);
    window.EHR().setFocus();
    QTest::keyClick(&window.EHR(), Qt::Key_Tab);  // Tab leaves the box for the grid
    EXPECT_TRUE(window.DBG().hasFocus());
    window.close();
    EXPECT_EQ(ReadFileBytes(std::string(kHRFileName)), "456\r\n");
  }
  {
    WriteHRFile(std::string(kHRFileName), "1234");  // longer than can be typed: kept whole
    TFVKE_Quest window(site_.Address());
    window.show();
    EXPECT_EQ(window.EHR().text().toStdString(), "1234");
    EXPECT_EQ(window.OwnHR(), 1234);
    window.close();
    EXPECT_EQ(ReadFileBytes(std::string(kHRFileName)), "1234\r\n");
  }
  // With "HR9" in the file the box starts empty, so closing writes only the line break.
  WriteHRFile(std::string(kHRFileName), "HR9");
  TFVKE_Quest window(site_.Address());
  window.show();
  EXPECT_TRUE(window.EHR().text().isEmpty());
  window.close();
  EXPECT_EQ(ReadFileBytes(std::string(kHRFileName)), "\r\n");
}

// The silent server accepts the connection but never sends a reply, so the first page can only end
// by the browser's time limit.
TEST_F(QuestWindowTest, APageThatNeverAnswersEndsTheRunAfterTheTimeLimit) {
  QTcpServer silent;  // accepts connections and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  TFVKE_Quest window("http://127.0.0.1:" + std::to_string(silent.serverPort()));
  // A short limit keeps the test quick; the run fails on the first page and reports it once,
  // naming that page's path.
  window.WebB().SetTimeout(std::chrono::milliseconds(300));
  window.show();
  TMessageBoxAnswerer answerer;
  window.BRun().click();
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("/lanthor/quest/questkaisn_l.htm"), std::string::npos) << answerer.Texts()[0];
  EXPECT_TRUE(window.BRun().isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(window.LCnt().text().isEmpty());

  // A failed run leaves the button enabled and nothing else blocked, so a second run fails the
  // same way with its own message.
  window.BRun().click();  // the user can run again
  EXPECT_EQ(answerer.Texts().size(), 2u);
  EXPECT_TRUE(window.BRun().isEnabled());
}

TEST_F(QuestWindowTest, AnHRFileThatCannotBeWrittenKeepsTheWindowAndItsRows) {
  TFVKE_Quest window(site_.Address());
  window.show();
  window.BRun().click();
  ASSERT_EQ(testing::StoredQuestRecords(), 363);
  std::filesystem::remove(std::string(kHRFileName));
  std::filesystem::create_directory(std::string(kHRFileName));  // in the file's way
  {
    TMessageBoxAnswerer answerer;
    // The close is refused because the HR file cannot be written, and the message names the file.
    window.close();
    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_NE(answerer.Texts()[0].find(std::string(kHRFileName)), std::string::npos) << answerer.Texts()[0];
  }
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(testing::StoredQuestRecords(), 363);
  // Once the directory is out of the way the HR file can be written, so this close goes through
  // and empties the table.
  std::filesystem::remove(std::string(kHRFileName));
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(testing::StoredQuestRecords(), 0);
}

TEST_F(QuestWindowTest, ATitleClickDuringARunSortsThePartTableAndFlipsTheRunsOrder) {
  TFVKE_Quest window(site_.Address());
  window.show();
  bool clicked = false;
  // The handler is replaced by one that still fills Memo through WebBDocumentComplete and, after
  // the first page only, queues a single title click; the zero-delay timer fires inside the run's
  // wait for the next page.
  window.WebB().OnDocumentComplete = [&] {
    window.WebBDocumentComplete();
    if (!clicked) {  // handled while the run waits for the second page
      clicked = true;
      QTimer::singleShot(0, &window, [&] { ClickTitle(window, 2); });
    }
  };
  window.BRun().click();
  EXPECT_TRUE(clicked);
  // The click flipped the direction the run had set, so the run's own sort is ascending.
  EXPECT_EQ(window.List().QData().SQL(), std::vector<std::string>{"SELECT * FROM Quest Order by HRP, Level"});
  EXPECT_EQ(window.LCnt().text().toStdString(), "363件");
  EXPECT_EQ(RowCount(*window.DBG().model()), 363u);
}

TEST_F(QuestWindowTest, ClosingDuringARunStopsItAndEmptiesTheTable) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  TFVKE_Quest window("http://127.0.0.1:" + std::to_string(silent.serverPort()));
  window.show();
  // The close comes 50 ms later, while the run is still waiting on the silent server; the run
  // stops without a message box and the table ends empty.
  QTimer::singleShot(50, &window, [&] { window.close(); });
  TMessageBoxAnswerer answerer;
  window.BRun().click();
  EXPECT_TRUE(answerer.Texts().empty());
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.BRun().isEnabled());
  EXPECT_EQ(testing::StoredQuestRecords(), 0);
}

}  // namespace
}  // namespace questlist
