// The "ﾌｧｲﾙ" menu's "明細の取り込み": the statement import window, and showing what it wrote.
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "entry/mainwindow.h"
#include "entry/otherwindows.h"
#include "ledger/numbers.h"

void MainWindow::openImport() {
  entry::OtherWindows* windows = otherWindows();
  if (!windows) return;
  showBeside(windows->openImport(
      this, book_, ledger::twoDigits(qMax(0, Combo2->currentIndex())),
      shownMonth(),
      [this](const QString& account, std::optional<ledger::YearMonth> month) { showImported(account, month); }));
}

// "スマホから入力": the phone page's window; what a phone records shows here as any other
// program's change does.
void MainWindow::openPhone() {
  entry::OtherWindows* windows = otherWindows();
  if (!windows) return;
  showBeside(windows->openPhone(this, book_));
}

void MainWindow::showImported(const QString& account, std::optional<ledger::YearMonth> month) {
  hideEditors();
  // What a return to this window does (the lists read again), done now, so that coming back to
  // this window next does not switch the account shown below back to cash.
  activate();
  returns_.settle();
  if (month) moveToMonth(*month);
  const int position = account.toInt();
  // Selecting the account rebuilds the grid, which also has an open year window draw anew.
  selectAccount(position >= 0 && position < Combo2->count() ? position : 0);
  // The import's operation is still open here (what this window writes joins it) and is not yet
  // the action to undo: the undo item takes its name once the import window has closed it.
  QTimer::singleShot(0, this, &MainWindow::refreshUndoMenu);
}

void MainWindow::tellImportWindow() {
  if (entry::OtherWindows* windows = entry::otherWindowsIfLoaded()) windows->tellImportWindows(this);
}
