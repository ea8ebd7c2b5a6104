// Editing a recorded line from the grid, deleting lines (with a transfer's partner line) and
// sorting a month by day.
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "entry/editing_logic.h"
#include "entry/mainwindow.h"
#include "ledger/fieldreader.h"
#include "ledger/ledgerline.h"
#include "ledger/numbers.h"
#include "platform/eventfilter.h"
#include "platform/flexgrid.h"
#include "platform/messages.h"
#include "ledger/journal.h"

using entry::MonthGrid;
using ledger::YearMonth;

namespace {

// Shows what an operation reports: the text on the window's background, then the message boxes;
// the beep sounds once, with the first of them.
void showOutcome(QWidget* window, const entry::Outcome& o) {
  bool beep = o.beep;
  if (!o.background.isEmpty()) {
    platform::writeOnBackground(window, o.background);
    if (beep) platform::beep();
    beep = false;
  }
  for (const QString& m : o.messages) {
    platform::message(window, m, beep);
    beep = false;
  }
}

const QString kNoDataToEdit = QStringLiteral("この月にはデータがありません（変更・削除できる行がありません）");
const QString kUnreadableMonth =
    QStringLiteral("この月のファイルに読めない行があるため、表の行から変更・削除はできません");
const QString kChangedMeanwhile = QStringLiteral("表示が変わったため、この変更は取り消しました");

}  // namespace

// Connects the handlers of this part of the main window.
void MainWindow::setupEditing() {
  connect(MSFlexGrid1, &platform::FlexGrid::cellMouseDown, this,
          [this](int row, int col, int) { gridMouseDown(row, col); });
  connect(MSFlexGrid1, &platform::FlexGrid::cellClick, this, &MainWindow::gridClick);
  // Keyboard moves in the grid change the row "削除" acts on, so the label follows them.
  connect(MSFlexGrid1, &platform::FlexGrid::currentCellChanged, this, [this] { updateLabel10(); });
  connect(Combo4, &QComboBox::activated, this, [this] { Combo4Click(); });
  connect(Combo5, &QComboBox::activated, this, [this] { Combo5Click(); });
  connect(Text1, &QLineEdit::returnPressed, this, &MainWindow::Text1Enter);
  // Escape closes the product or amount editor without writing anything.
  Text1->installEventFilter(new platform::FunctionFilter(Text1, [this](QObject*, QEvent* e) {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
    Text1->hide();
    return true;
  }));
  connect(Command4, &QPushButton::clicked, this, &MainWindow::Command4Click);
  connect(Command3, &QPushButton::clicked, this, &MainWindow::Command3Click);
}

void MainWindow::hideEditors() {
  Combo4->hide();
  Combo5->hide();
  Text1->hide();
}

void MainWindow::updateLabel10() {
  const int row = MSFlexGrid1->row();
  if (gridKind() == MonthGrid::Kind::Entries && row > 0)
    Label10->setText(QStringLiteral("%1行を").arg(row));
  else
    Label10->clear();
}

void MainWindow::gridClick(int, int) { updateLabel10(); }

void MainWindow::gridMouseDown(int row, int col) {
  // Any press on the grid closes an editor left open, so that no confirmation can land on a
  // row other than the one it was opened for.
  hideEditors();
  if (row < 1 || col < 0 || col > 4) return;
  if (platform::refuseWhileReadOnly(book_, this)) return;
  if (gridKind() == MonthGrid::Kind::NoData) {
    platform::message(this, kNoDataToEdit);
    return;
  }
  if (gridKind() == MonthGrid::Kind::Partial) {
    platform::message(this, kUnreadableMonth);
    return;
  }
  const QString category = MSFlexGrid1->textMatrix(row, 3);
  if (ledger::isTransferCategory(category)) {
    platform::message(this, entry::kTransferNotEditable);
    return;
  }
  const bool income = ledger::isIncomeCategory(category);
  const QString text = MSFlexGrid1->textMatrix(row, col);
  QWidget* editor = nullptr;
  switch (col) {
    case 0:
      Combo4->setCurrentIndex(Combo4->findText(text));
      editor = Combo4;
      break;
    case 1:
      Text1->setText(text);
      editor = Text1;
      break;
    case 2:
      if (income) return;
      Text1->setText(text);
      editor = Text1;
      break;
    case 3: {
      const int c = int(ledger::numberReading(category));
      Combo5->setCurrentIndex(c >= 1 && c <= Combo5->count() ? c - 1 : -1);
      editor = Combo5;
      break;
    }
    case 4:
      if (!income) return;
      Text1->setText(text);
      editor = Text1;
      break;
  }
  editRow_ = row;
  editCol_ = col;
  editCells_ = rowCells(row);
  editAccount_ = shownAccount;
  editMonth_ = shownMonth();

  QRect cell = MSFlexGrid1->cellRect(row, col).translated(-MSFlexGrid1->viewport()->pos());
  const QSize hint = editor->sizeHint();
  editor->setGeometry(cell.left(), cell.top(), qMax(cell.width(), editor == Text1 ? 0 : hint.width()),
                      qMax(cell.height(), hint.height()));
  editor->show();
  editor->raise();
  editor->setFocus();
  if (editor == Text1) Text1->selectAll();
}

// The day, product, amount and category cells of a grid row (the balance left out, since a
// change elsewhere in the month moves it).
QStringList MainWindow::rowCells(int row) const {
  QStringList cells;
  for (int c = 0; c < 5; ++c) cells.append(MSFlexGrid1->textMatrix(row, c));
  return cells;
}

bool MainWindow::editContextHolds() const {
  // The grid may have been rebuilt while the editor was open (a new entry, a receipt): the row
  // must still show the line the editor was opened on, or the edit would land on another line.
  return gridKind() == MonthGrid::Kind::Entries && shownAccount == editAccount_ && shownMonth() == editMonth_ &&
         editRow_ >= 1 && editRow_ < MSFlexGrid1->rows() &&
         rowCells(editRow_) == editCells_;
}

void MainWindow::Combo4Click() {
  Combo4->hide();
  if (!editContextHolds()) {
    platform::message(this, kChangedMeanwhile);
    return;
  }
  MSFlexGrid1->setTextMatrix(editRow_, 0, Combo4->currentText());
  rewriteRow(editRow_);
}

void MainWindow::Combo5Click() {
  Combo5->hide();
  if (!editContextHolds() || Combo5->currentIndex() < 0) {
    platform::message(this, kChangedMeanwhile);
    return;
  }
  const QString category = QString::number(Combo5->currentIndex() + 1);
  MSFlexGrid1->setTextMatrix(editRow_, 3, category);
  // The amount stands in the other kind's column: the line is written with an empty amount,
  // and the user is asked to enter it in the right column.
  QStringList cells;
  for (int c = 0; c < 6; ++c) cells.append(MSFlexGrid1->textMatrix(editRow_, c));
  const QString reenter = entry::reenterAmountMessage(cells);
  if (!reenter.isEmpty()) platform::message(this, reenter);
  rewriteRow(editRow_);
}

void MainWindow::Text1Enter() {
  if (Text1->isHidden()) return;
  if (!editContextHolds()) {
    Text1->hide();
    platform::message(this, kChangedMeanwhile);
    return;
  }
  const QString text = Text1->text();
  // A text left as it stood is written back as it was (the carry-over line's "繰越" included).
  if (text != MSFlexGrid1->textMatrix(editRow_, editCol_)) {
    const QString problem = entry::editedTextProblem(editCol_, text);
    if (!problem.isEmpty()) {
      platform::message(this, problem, true);
      Text1->setFocus();  // the editor stays open for a correction
      return;
    }
  }
  Text1->hide();
  MSFlexGrid1->setTextMatrix(editRow_, editCol_, text);
  rewriteRow(editRow_);
}

void MainWindow::rewriteRow(int row) {
  ledger::Operation op(book_, QStringLiteral("修正 %1%2%3").arg(gatu->text(), MSFlexGrid1->textMatrix(row, 0), MSFlexGrid1->textMatrix(row, 1)));
  const int col = editCol_;
  QStringList cells;
  for (int c = 0; c < 6; ++c) cells.append(MSFlexGrid1->textMatrix(row, c));
  entry::Outcome o;
  if (const std::optional<YearMonth> month = shownMonth())
    o = entry::rewriteRow(book_, shownAccount, *month, row, MSFlexGrid1->rows() - 1, cells);
  else
    o.messages.append(entry::kNoFileName);
  // The grid is rebuilt whether or not the line was written, so that it shows what the file holds.
  rebuildGrid();
  if (row < MSFlexGrid1->rows()) {
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(col);
  }
  showOutcome(this, o);
}

void MainWindow::Command4Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  const int row = MSFlexGrid1->row();
  if (row == 0) {
    platform::message(this, QStringLiteral("削除したい行を選択してください"));
    return;
  }
  if (gridKind() == MonthGrid::Kind::NoData)
    platform::message(this, kNoDataToEdit);
  else if (gridKind() == MonthGrid::Kind::Partial)
    platform::message(this, kUnreadableMonth);
  else
    deleteCurrentRow();
  hideEditors();
  MSFlexGrid1->setRow(0);
  Label10->clear();
}

void MainWindow::deleteCurrentRow() {
  ledger::Operation op(book_, QStringLiteral("削除 %1%2%3").arg(gatu->text(), MSFlexGrid1->textMatrix(MSFlexGrid1->row(), 0), MSFlexGrid1->textMatrix(MSFlexGrid1->row(), 1)));
  if (Combo2->currentText().isEmpty() || Combo2->currentIndex() < 0) {
    Label12->setText(QStringLiteral("口座名を指定してください"));
    return;
  }
  if (nen->text().isEmpty() || gatu->text().isEmpty()) {
    platform::beep();
    rebuildGrid();
    return;
  }
  const int row = MSFlexGrid1->row();
  entry::DeleteRequest request;
  request.account = shownAccount;
  request.accountName = Combo2->currentText();
  request.row = row;
  request.shownRows = MSFlexGrid1->rows() - 1;
  for (int c = 0; c < 6; ++c) request.cells.append(MSFlexGrid1->textMatrix(row, c));
  entry::Outcome o;
  const std::optional<YearMonth> month = shownMonth();
  if (shownAccount != ledger::twoDigits(Combo2->currentIndex())) {
    o.messages.append(entry::kStaleGrid);  // the grid shows another account than the selector
  } else if (!month) {
    o.messages.append(entry::kNoFileName);
  } else {
    request.month = *month;
    o = entry::deleteRow(book_, request);
  }
  rebuildGrid();
  showOutcome(this, o);
}

void MainWindow::Command3Click() {
  ledger::Operation op(book_, QStringLiteral("ソート %1/%2 %3").arg(nen->text(), gatu->text(), Combo2->currentText()));
  hideEditors();
  if (platform::refuseWhileReadOnly(book_, this)) return;
  entry::Outcome o;
  if (const std::optional<YearMonth> month = shownMonth())
    o = entry::sortMonth(book_, shownAccount, *month);
  else
    o.messages.append(entry::kNoFileName);
  if (o.changed) rebuildGrid();
  // The rows have moved: "削除" needs a new choice of row.
  MSFlexGrid1->setRow(0);
  Label10->clear();
  showOutcome(this, o);
}
