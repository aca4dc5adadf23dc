#pragma once

#include <cstdint>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "app/quest_list.h"
#include "components/kura_db_grid.h"
#include "platform/browser/page_browser.h"

namespace questlist {

// The quest list window: a run fetches the eleven quest pages of the site, stores their
// rows in the table Quest of the working directory and shows them sorted in the grid; a
// title click re-sorts; the player's HR (kept in "HR.txt") and today's date colour the
// condition and quest-name cells. Everything runs on the GUI thread; while a run waits for
// a page the window keeps handling events.
class TFVKE_Quest : public QWidget {
 public:
  // The window for the quest site at `site` ("http://HOST[:PORT]", no trailing slash).
  // Requires a QApplication.
  explicit TFVKE_Quest(std::string site, QWidget* parent = nullptr);
  ~TFVKE_Quest() override;

  QPushButton& BRun() noexcept { return *bRun_; }
  QLineEdit& EHR() noexcept { return *eHR_; }
  QLabel& LCnt() noexcept { return *lCnt_; }
  QLabel& LVer() noexcept { return *lVer_; }
  kura::TKuraDBGrid& DBG() noexcept { return *dbg_; }
  QPlainTextEdit& Memo() noexcept { return *memo_; }
  kura::platform::TPageBrowser& WebB() noexcept { return webB_; }
  TQuestList& List() noexcept { return list_; }
  std::int32_t OwnHR() const noexcept { return ownHR_; }

  // Shows the version, reads the HR file (creating it when missing) into OwnHR and EHR.
  void FormShow();
  // The run; its errors are shown in a message box, after which the window is usable again.
  void BRunClick();
  // Loads one quest page and returns its document text (cp932).
  std::string FetchQuestPage(const std::string& address);
  // The page is loaded: its text goes into Memo.
  void WebBDocumentComplete();
  void DBGTitleClick(const kura::TColumn& column);
  void DBGDrawColumnCell(const QRect& rect, std::int32_t dataCol, const kura::TColumn& column,
                         kura::TGridDrawState state);
  // Only digits and backspace reach EHR: any other key becomes NUL.
  void EHRKeyPress(char& key);
  // Escape closes the window.
  void FormKeyDown(int key);
  // Writes EHR's text to the HR file, then stops a running page wait and empties the
  // table. Returns false, doing nothing else, when the HR file could not be written (the
  // error was shown): the window stays open.
  bool FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ShowError(const std::exception& error);

  std::string site_;
  TQuestList list_;
  kura::platform::TPageBrowser webB_;
  std::int32_t ownHR_ = 0;
  QPushButton* bRun_ = nullptr;
  QLineEdit* eHR_ = nullptr;
  QLabel* lCnt_ = nullptr;
  QLabel* lVer_ = nullptr;
  kura::TKuraDBGrid* dbg_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
};

}  // namespace questlist
