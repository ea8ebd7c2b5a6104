// The "編集" menu's "検索": the search window, and showing a line it found.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QComboBox>

#include "entry/mainwindow.h"
#include "ledger/numbers.h"
#include "platform/flexgrid.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "search/searchwindow.h"

void MainWindow::setupSearch(QMenu* edit) {
  edit->addSeparator();
  mnuSearch = edit->addAction(QStringLiteral("検索(&F)..."));
  mnuSearch->setObjectName(QStringLiteral("mnuSearch"));
  mnuSearch->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
  connect(mnuSearch, &QAction::triggered, this, &MainWindow::openSearch);
}

void MainWindow::openSearch() {
  if (platform::raiseOpen<SearchWindow>(this)) return;
  auto* w = new SearchWindow(book_, this);
  markProgramWindow(w);
  connect(w, &SearchWindow::showLineRequested, this, &MainWindow::showLine);
  platform::placeBeside(w, this);
  w->show();
}

void MainWindow::showLine(const QString& account, const ledger::YearMonth& month, int row) {
  raise();
  activateWindow();
  // What a return to this window does (the lists read again), done now, so that the activation
  // that follows does not undo the choice made below.
  activate();
  returns_.settle();
  moveToMonth(month);
  const int position = account.toInt();
  if (position < 0 || position >= Combo2->count()) {
    platform::message(this, QStringLiteral("口座 %1 は今の口座一覧にありません").arg(account), true);
    return;
  }
  selectAccount(position);
  if (row < 1 || row >= MSFlexGrid1->rows()) return;
  MSFlexGrid1->setRow(row);
  MSFlexGrid1->scrollTo(MSFlexGrid1->model()->index(row, 1));
}

void MainWindow::moveToMonth(const ledger::YearMonth& month) {
  const int day = qBound(1, nichi->text().toInt(), month.days());
  const QSignalBlocker b1(nen), b2(gatu), b3(nichi), b4(VScroll1), b5(VScroll2), b6(VScroll3);
  nen->setText(month.yy());
  VScroll1->setValue(month.year());
  gatu->setText(month.mm());
  VScroll2->setValue(month.month());
  nichi->setText(ledger::twoDigits(day));
  VScroll3->setValue(day);
}
