#include "app/fvke_quest.h"

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>

#include "app/cell_colour.h"
#include "app/command_options.h"
#include "app/error_text.h"
#include "app/file_version.h"
#include "app/hr_file.h"
#include "app/text_routines.h"
#include "platform/dataset/database_error.h"

namespace questlist {
namespace {

constexpr char kCaption[] = "ヴァルキナ エクスペディション 下位クエスト一覧 βバージョン";
// The window's fixed-width font and the grid's proportional one.
constexpr char kGothic[] = "Noto Sans Mono CJK JP";
constexpr char kPGothic[] = "Noto Sans CJK JP";

QFont PixelFont(const char* family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

// Sets a right-aligned label's text, sizing the label to it with its right edge kept, as a
// label that sizes itself does: the designed width only places the edge.
void SetRightAlignedText(QLabel& label, const QString& text) {
  const QRect bounds = label.geometry();
  const int width = label.fontMetrics().horizontalAdvance(text);
  const int height = std::max(bounds.height(), label.fontMetrics().height());
  label.setGeometry(bounds.right() + 1 - width, bounds.top(), width, height);
  label.setText(text);
}

// A colour kept as 24 bits in blue-green-red order.
QColor FromBgr(TTextColour colour) {
  const auto value = static_cast<std::uint32_t>(colour);
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

TFVKE_Quest::TFVKE_Quest(std::string site, QWidget* parent) : QWidget(parent), site_(std::move(site)) {
  BuildControls();
  webB_.OnDocumentComplete = [this] { WebBDocumentComplete(); };
  qApp->installEventFilter(this);
}

TFVKE_Quest::~TFVKE_Quest() {
  qApp->removeEventFilter(this);
  dbg_->SetDataSource(nullptr);
}

void TFVKE_Quest::BuildControls() {
  setWindowTitle(QString::fromUtf8(kCaption));
  setFont(PixelFont(kGothic, 13));
  resize(1008, 562);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  bRun_ = new QPushButton(QStringLiteral("クエスト一覧表示"), this);
  bRun_->setGeometry(8, 3, 137, 25);
  connect(bRun_, &QPushButton::clicked, this, [this] { BRunClick(); });

  auto* const label1 = new QLabel(QStringLiteral("自分のHR"), this);
  label1->setGeometry(163, 9, 56, 13);

  eHR_ = new QLineEdit(this);
  eHR_->setGeometry(224, 5, 29, 21);
  // At most three characters typed or pasted, while text set by the program (from the HR
  // file) is kept whole. Full-width digits typed through an input method would bypass the
  // key filter.
  eHR_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), eHR_));
  eHR_->setAttribute(Qt::WA_InputMethodEnabled, false);

  lCnt_ = new QLabel(this);
  lCnt_->setGeometry(795, 9, 28, 13);
  lCnt_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lVer_ = new QLabel(this);
  lVer_->setGeometry(959, 9, 28, 13);
  lVer_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  dbg_ = new kura::TKuraDBGrid(this);
  dbg_->setGeometry(0, 31, 1008, 530);
  dbg_->setFont(PixelFont(kPGothic, 12));
  dbg_->SetTitleFont(PixelFont(kGothic, 13));
  dbg_->SetOptions(kura::dgTitles | kura::dgIndicator | kura::dgColumnResize | kura::dgColLines |
                   kura::dgRowLines | kura::dgRowSelect);
  dbg_->SetFitColumns(false);
  dbg_->SetDataSource(&list_.DS());
  dbg_->OnDrawColumnCell = [this](const QRect& rect, std::int32_t dataCol, const kura::TColumn& column,
                                  kura::TGridDrawState state) { DBGDrawColumnCell(rect, dataCol, column, state); };
  dbg_->OnTitleClick = [this](const kura::TColumn& column) { DBGTitleClick(column); };
  // A failed read arrives inside painting or scrolling: shown once that is over.
  dbg_->GridModel().OnError = [this](const std::exception& error) {
    QTimer::singleShot(0, this, [this, message = ErrorText(error)] { ShowError(std::runtime_error(message)); });
  };

  memo_ = new QPlainTextEdit(this);
  memo_->setGeometry(276, 8, 133, 173);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVisible(false);

  setTabOrder(bRun_, eHR_);
  setTabOrder(eHR_, dbg_);
  setTabOrder(dbg_, memo_);
}

void TFVKE_Quest::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFVKE_Quest::FormShow() {
  SetRightAlignedText(*lVer_, QString::fromStdString("Ver " + FileVersionText()));
  SetRightAlignedText(*lCnt_, QString());
  try {
    ownHR_ = HRValue(ReadHRFile(std::string(kHRFileName), true));
  } catch (const std::exception& error) {
    ShowError(error);
    ownHR_ = 0;
  }
  eHR_->setText(ownHR_ != 0 ? QString::number(ownHR_) : QString());
}

void TFVKE_Quest::BRunClick() {
  bRun_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A run that fails leaves the grid empty: no count of an earlier run stays beside it.
  SetRightAlignedText(*lCnt_, QString());
  try {
    list_.Run(site_, [this](const std::string& address) { return FetchQuestPage(address); });
    SetRightAlignedText(*lCnt_, QString::fromStdString(list_.CountText()));
    dbg_->setFocus();
    ownHR_ = HRValue(eHR_->text().toStdString());
  } catch (const kura::platform::EAbort&) {
    // The window closed during the run; the close already emptied the table.
  } catch (const std::exception& error) {
    ShowError(error);
  }
  QApplication::restoreOverrideCursor();
  bRun_->setEnabled(true);
}

std::string TFVKE_Quest::FetchQuestPage(const std::string& address) {
  return kura::platform::LoadPage(webB_, address);
}

void TFVKE_Quest::WebBDocumentComplete() { memo_->setPlainText(kura::Cp932ToQString(webB_.DocumentText())); }

void TFVKE_Quest::DBGTitleClick(const kura::TColumn& column) {
  try {
    if (!list_.TitleClick(column.Index())) {
      QMessageBox(QMessageBox::Critical, QStringLiteral("エラー"), QStringLiteral("未対応"), QMessageBox::Ok, this).exec();
    }
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFVKE_Quest::DBGDrawColumnCell(const QRect& rect, std::int32_t dataCol, const kura::TColumn& column,
                                    kura::TGridDrawState state) {
  const std::optional<TTextColour> colour =
      CellTextColour(column.FieldName(), dbg_->CellText(dataCol), ownHR_, LocalToday());
  if (colour) dbg_->Canvas().SetFontColor(FromBgr(*colour));
  dbg_->DefaultDrawColumnCell(rect, dataCol, column, state);
}

void TFVKE_Quest::EHRKeyPress(char& key) { FilterDigitKey(key); }

void TFVKE_Quest::FormKeyDown(int key) {
  if (key == Qt::Key_Escape) close();
}

bool TFVKE_Quest::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* const widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  auto* const keyEvent = static_cast<QKeyEvent*>(event);
  if (keyEvent->key() == Qt::Key_Escape) {
    FormKeyDown(keyEvent->key());
    return true;
  }
  // Tab and Backtab move the focus before any character reaches the box; Delete is no
  // character at all.
  if (watched != eHR_ || keyEvent->text().isEmpty() || keyEvent->key() == Qt::Key_Tab ||
      keyEvent->key() == Qt::Key_Backtab || keyEvent->key() == Qt::Key_Delete) {
    return false;
  }
  // A character typed into EHR: ASCII goes through the digit filter, anything else is
  // refused as the filter refuses every non-digit.
  const QChar typed = keyEvent->text().front();
  char key = typed.unicode() < 0x80 ? static_cast<char>(typed.unicode()) : '\0';
  if (key != '\0') EHRKeyPress(key);
  return key == '\0';
}

void TFVKE_Quest::closeEvent(QCloseEvent* event) {
  if (FormClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool TFVKE_Quest::FormClose() {
  // The HR file first: when it cannot be written the window stays open and a run goes on.
  try {
    WriteHRFile(std::string(kHRFileName), eHR_->text().toStdString());
  } catch (const std::exception& error) {
    ShowError(error);
    return false;
  }
  // A run waiting for a page ends (silently) once this handler returns.
  webB_.Stop();
  try {
    list_.Finish();
  } catch (const std::exception& error) {
    // The quests are run data: the window still closes when they cannot be removed.
    ShowError(error);
  }
  return true;
}

void TFVKE_Quest::ShowError(const std::exception& error) {
  QMessageBox(QMessageBox::Critical, QStringLiteral("questlist"), QString::fromStdString(ErrorText(error)),
              QMessageBox::Ok, this)
      .exec();
}

}  // namespace questlist
