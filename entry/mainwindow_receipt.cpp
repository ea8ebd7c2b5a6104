// The receipt panel of the main window: gathers a receipt's lines with consumption tax, lets the
// user adjust an amount yen by yen, and registers all lines into the shown account's month.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <functional>

#include "entry/mainwindow.h"
#include "entry/receipt_logic.h"
#include "ledger/datastore.h"
#include "platform/eventfilter.h"
#include "platform/messages.h"
#include "ledger/journal.h"

// Connects the handlers of this part of the main window.
void MainWindow::setupReceipt() {
  List4->setSelectionMode(QAbstractItemView::SingleSelection);
  VScroll4->setEnabled(false);  // nothing to adjust until a line is selected

  connect(Command2, &QPushButton::clicked, this, &MainWindow::Command2_Click);
  connect(List4, &QListWidget::itemSelectionChanged, this, &MainWindow::List4_Click);
  connect(VScroll4, &QScrollBar::valueChanged, this, &MainWindow::VScroll4_Change);
  connect(Command6, &QPushButton::clicked, this, &MainWindow::Command6_Click);
  connect(Command7, &QPushButton::clicked, this, &MainWindow::Command7_Click);
  connect(Command5, &QPushButton::clicked, this, &MainWindow::Command5_Click);

  Text5->installEventFilter(new platform::FunctionFilter(Text5, [this](QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) Text5_KeyUp();
    return false;
  }));
  // A change without a key (paste or undo from the context menu) is saved when editing ends.
  connect(Text5, &QLineEdit::textEdited, this, [this] { rateEditedUnsaved_ = true; });
  connect(Text5, &QLineEdit::editingFinished, this, [this] {
    if (rateEditedUnsaved_) Text5_KeyUp();
  });
}

QStringList MainWindow::receiptLines() const {
  QStringList lines;
  for (int i = 0; i < List4->count(); ++i) lines.append(List4->item(i)->text());
  return lines;
}

void MainWindow::Command2_Click() {
  Frame1->show();
  Frame1->raise();
  const entry::GatheredLine g = entry::gatherReceiptLine(Text3->text(), text4->text(), Text2->text(),
                                                         Check1->isChecked(), Text5->text());
  if (!g.refusal.isEmpty())
    platform::message(this, g.refusal, true);
  else if (!g.line.isEmpty())
    List4->addItem(g.line);
  showReceiptTotal();
}

void MainWindow::showReceiptTotal() { Label14->setText(entry::receiptTotalText(receiptLines())); }

void MainWindow::List4_Click() {
  adjustRow_ = -1;
  const QList<QListWidgetItem*> selected = List4->selectedItems();
  if (selected.isEmpty()) {
    VScroll4->setEnabled(false);
    return;
  }
  const int row = List4->row(selected.first());
  const entry::AdjusterLoad load = entry::adjusterValueFor(selected.first()->text());
  if (!load.value) {
    // The adjuster keeps its value and is not tied to this line, so moving it cannot overwrite
    // an amount it could not show.
    VScroll4->setEnabled(false);
    platform::message(this, load.refusal);
    return;
  }
  {
    // The line already holds this amount: setting the adjuster rewrites nothing.
    const QSignalBlocker block(VScroll4);
    VScroll4->setValue(*load.value);
  }
  adjustRow_ = row;
  VScroll4->setEnabled(true);
}

void MainWindow::VScroll4_Change(int value) {
  if (adjustRow_ < 0 || adjustRow_ >= List4->count()) return;
  QListWidgetItem* item = List4->item(adjustRow_);
  if (!item->isSelected()) return;
  item->setText(entry::adjustedReceiptLine(item->text(), value));
  showReceiptTotal();
}

void MainWindow::clearReceiptSelection() {
  {
    const QSignalBlocker block(List4);
    List4->clearSelection();
    List4->setCurrentRow(-1);
  }
  adjustRow_ = -1;
  VScroll4->setEnabled(false);
}

void MainWindow::Command6_Click() {
  const QList<QListWidgetItem*> selected = List4->selectedItems();
  if (selected.isEmpty()) return;
  const int row = List4->row(selected.first());
  clearReceiptSelection();
  delete List4->takeItem(row);
  clearReceiptSelection();
  showReceiptTotal();
}

void MainWindow::Command7_Click() {
  {
    const QSignalBlocker block(List4);
    List4->clear();
  }
  clearReceiptSelection();
  showReceiptTotal();
}

void MainWindow::Command5_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("レシート一括処理 %1%2").arg(gatu->text(), nichi->text()));
  ledger::Problems problems;
  const entry::ReceiptRegistration r = entry::registerReceipt(book_, Combo2->currentIndex(), shownMonth(), nichi->text(),
                                                              receiptLines(), problems);
  using Outcome = entry::ReceiptRegistration::Outcome;
  if (r.outcome == Outcome::Refused) {
    // The panel stays open with its lines, so the user can put the date or account right and
    // register again without gathering anything anew.
    platform::message(this, r.message);
    return;
  }
  if (r.outcome == Outcome::WriteFailed) {
    reportProblems(problems);
    return;
  }
  Frame1->hide();
  List3->hide();
  rebuildGrid();
  reportProblems(problems);
}

void MainWindow::Text5_KeyUp() {
  if (ledger::isReadOnly(book_)) return;  // the field cannot be changed then
  ledger::Operation op(book_, QStringLiteral("消費税率 %1").arg(Text5->text()));
  rateEditedUnsaved_ = false;
  const QString error = entry::saveTaxRate(book_, Text5->text());
  if (!error.isEmpty()) platform::message(this, error, true);
}
