/*
 * Gathers a month range from four editable boxes, a layout from two radio buttons and a font size,
 * then hands them to report::buildReport and shows the lines in Text1. Printing and file output
 * both take Text1's current text rather than the last result, so edits made in Text1 carry through
 * to paper and file. changeEvent calls activate() whenever returns_ reports an activation, and
 * activate() fills the year and month lists only once but resets all four boxes to this month each
 * time. Label5 shows each month as it is read, then the status line.
 */
#include "report/reportwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ledger/clock.h"
#include "platform/messages.h"
#include "platform/named.h"
#include "platform/printer.h"
#include "report/report_logic.h"

using platform::named;

namespace {

// NoInsert keeps a typed year or month out of the list; it is still read through currentText().
QComboBox* rangeBox(const char* name) {
  auto* box = named<QComboBox>(name);
  box->setEditable(true);  // a year or month may also be typed
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMinimumContentsLength(5);
  return box;
}

QPushButton* button(const char* name, const QString& text) {
  auto* b = named<QPushButton>(name, text);
  b->setAutoDefault(false);  // Enter in a box must not start a print
  return b;
}

// At most this many file warnings are listed in one message.
constexpr int kWarningsShown = 10;

}  // namespace

ReportWindow::ReportWindow(const ledger::Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("印刷"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);
  // Closing deletes the window, キャンセル included, so nothing may hold a pointer to it after close().
  setAttribute(Qt::WA_DeleteOnClose);

  Combo1 = rangeBox("Combo1");
  Combo2 = rangeBox("Combo2");
  Combo3 = rangeBox("Combo3");
  Combo4 = rangeBox("Combo4");
  Option1 = named<QRadioButton>("Option1", QStringLiteral("全部"));
  Option2 = named<QRadioButton>("Option2", QStringLiteral("小計"));
  // Full is the default; Command4_Click looks only at Option2 to pick Subtotal.
  Option1->setChecked(true);
  Command4 = button("Command4", QStringLiteral("集計処理"));
  // The box starts at 9 to match Text1's 9-point font set below.
  tfont = named<QLineEdit>("tfont", QStringLiteral("9"));
  tfont->setMaximumWidth(48);
  Label5 = named<QLabel>("Label5");
  Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label5->setMinimumWidth(160);

  Text1 = named<QPlainTextEdit>("Text1");
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);  // a report line is one line, scrolled sideways
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setFont(platform::fixedPitchFont(9));
  Text1->setMinimumSize(497, 265);  // 7455 x 3975 twips

  Command1 = button("Command1", QStringLiteral("印刷"));
  Command3 = button("Command3", QStringLiteral("ファイル出力"));
  Text2 = named<QLineEdit>("Text2", report::kDefaultOutputFile);
  Command2 = button("Command2", QStringLiteral("キャンセル"));

  auto* range = new QHBoxLayout;
  range->addWidget(Combo1);
  range->addWidget(new QLabel(QStringLiteral("年")));
  range->addWidget(Combo2);
  range->addWidget(new QLabel(QStringLiteral("月から")));
  range->addSpacing(12);
  range->addWidget(Combo3);
  range->addWidget(new QLabel(QStringLiteral("年")));
  range->addWidget(Combo4);
  range->addWidget(new QLabel(QStringLiteral("月まで")));
  range->addStretch(1);
  range->addWidget(Label5);

  auto* run = new QHBoxLayout;
  run->addWidget(Option1);
  run->addWidget(Option2);
  run->addSpacing(12);
  run->addWidget(Command4);
  run->addSpacing(12);
  run->addWidget(new QLabel(QStringLiteral("ｆｏｎｔ")));
  run->addWidget(tfont);
  run->addStretch(1);

  auto* side = new QVBoxLayout;
  side->addWidget(Command1);
  side->addSpacing(12);
  side->addWidget(Command3);
  side->addWidget(Text2);
  side->addStretch(1);
  side->addWidget(Command2);

  auto* body = new QHBoxLayout;
  body->addWidget(Text1, 1);
  body->addLayout(side);

  auto* outer = new QVBoxLayout(this);
  outer->addLayout(range);
  outer->addLayout(run);
  outer->addLayout(body, 1);

  connect(Command4, &QPushButton::clicked, this, &ReportWindow::Command4_Click);
  connect(Command1, &QPushButton::clicked, this, &ReportWindow::Command1_Click);
  connect(Command3, &QPushButton::clicked, this, &ReportWindow::Command3_Click);
  connect(Command2, &QPushButton::clicked, this, &ReportWindow::Command2_Click);

  resize(760, 520);
}


void ReportWindow::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // The first showing and every return from another window of the program count as an
  // activation; a message box or the print dialog of this window does not.
  if (e->type() == QEvent::ActivationChange && returns_.activationChanged(this)) activate();
}

// listsFilled_ keeps the lists from growing on every activation, while the edit texts are reset
// each time, so a range typed before going to another window is replaced by this month on return.
void ReportWindow::activate() {
  returns_.markActivated();
  const QDate today = ledger::today();
  if (!listsFilled_) {
    listsFilled_ = true;
    Combo2->addItems(report::monthItems());
    Combo4->addItems(report::monthItems());
    Combo1->addItems(report::yearItems(today));
    Combo3->addItems(report::yearItems(today));
  }
  // Both texts are read back by report::rangeFromTexts, which rounds them to whole numbers. For
  // example, "05" becomes 5.
  const QString mm = ledger::YearMonth::thisMonth().mm();
  const QString yyyy = today.toString(QStringLiteral("yyyy"));
  Combo2->setEditText(mm);
  Combo4->setEditText(mm);
  Combo1->setEditText(yyyy);
  Combo3->setEditText(yyyy);
}

// The font size is checked first, so a refused size reads no file and leaves Text1 as it was.
void ReportWindow::Command4_Click() {
  const auto size = report::fontSizeFrom(tfont->text());
  if (!size) {
    platform::message(this, report::kFontSizeRefused, true);
    return;
  }
  Text1->setFont(platform::fixedPitchFont(*size));

  const report::Range range = report::rangeFromTexts(Combo1->currentText(), Combo2->currentText(),
                                                     Combo3->currentText(), Combo4->currentText());
  const report::Layout layout = Option2->isChecked() ? report::Layout::Subtotal : report::Layout::Full;
  // buildReport runs on this thread, so the label is repainted at once; without repaint() the
  // month would not be shown until the build ended.
  const report::ReportResult result = report::buildReport(book_, range, layout, [this](const ledger::YearMonth& month) {
    Label5->setText(report::progressText(month));
    Label5->repaint();
  });

  switch (result.outcome) {
    case report::ReportResult::Status::MenuProblem:
      Label5->clear();
      platform::message(this, result.error, true);
      return;
    case report::ReportResult::Status::RangeRefused:
      Text1->clear();
      Label5->setText(result.status);
      return;
    case report::ReportResult::Status::Built:
      break;
  }
  // Each line gets '\n', the last one included. writeReportFile turns these into CR LF and adds
  // one more, so an unedited report is written with a trailing empty line.
  Text1->setPlainText(result.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  platform::beep();
  Label5->setText(result.status);
  // At most kWarningsShown warnings are listed. For example, 13 warnings show the first 10 and "ほか
  // 3 件".
  if (!result.warnings.isEmpty()) {
    QStringList shown = result.warnings.mid(0, kWarningsShown);
    if (result.warnings.size() > kWarningsShown)
      shown.append(QStringLiteral("ほか %1 件").arg(result.warnings.size() - kWarningsShown));
    platform::message(this, QStringLiteral("読めない行のあるファイルがありました。読めたところまでを集計しています。\n") +
                                shown.join(QLatin1Char('\n')));
  }
}

// The size is read again here, so a print may use a different size from the one set by the last
// build.
void ReportWindow::Command1_Click() {
  const auto size = report::fontSizeFrom(tfont->text());
  if (!size) {
    platform::message(this, report::kFontSizeRefused, true);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("QUILMO"));
  if (!platform::choosePrinter(printer, this)) return;  // cancelled: nothing to say
  const QString problem = platform::printText(printer, platform::fixedPitchFont(*size), Text1->toPlainText());
  if (!problem.isEmpty()) platform::message(this, problem, true);
}

// The name is trimmed and checked by writeReportFile, and every refusal or failed write comes back
// as written.error.
void ReportWindow::Command3_Click() {
  const ledger::WriteResult written = report::writeReportFile(book_, Text2->text(), Text1->toPlainText());
  if (!written.ok) platform::message(this, written.error, true);
}

void ReportWindow::Command2_Click() { close(); }
