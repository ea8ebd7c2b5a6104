// The "ﾌｧｲﾙ" menu's "明細の取り込み": the statement import window, and showing what it wrote.
#include <QComboBox>
#include <QLineEdit>

#include "entry/frmMain.h"
#include "import/frmImport.h"
#include "import/importview_logic.h"
#include "ledger/numbers.h"
#include "platform/windows.h"

void frmMain::openImport() {
  if (platform::raiseOpen<frmImport>(this)) return;
  auto* w = new frmImport(book_, this);
  w->selectAccount(ledger::twoDigits(qMax(0, Combo2->currentIndex())));
  markProgramWindow(w);
  connect(w, &frmImport::imported, this, &frmMain::showImported);
  platform::placeBeside(w, this);
  w->show();
}

void frmMain::showImported(const QString& account, const QList<ledger::YearMonth>& months) {
  hideEditors();
  // What a return to this window does (the lists read again), done now, so that coming back to
  // this window next does not switch the account shown below back to cash.
  activate();
  returns_.settle();
  const auto month = importing::monthToShow(months, ledger::YearMonth::fromTexts(nen->text(), gatu->text()));
  if (month) moveToMonth(*month);
  const int position = account.toInt();
  // Selecting the account rebuilds the grid, which also has an open year window draw anew.
  selectAccount(position >= 0 && position < Combo2->count() ? position : 0);
  refreshUndoMenu();
}

void frmMain::tellImportWindow() {
  for (frmImport* f : findChildren<frmImport*>(Qt::FindDirectChildrenOnly))
    if (f->isVisible()) f->bookChanged();
}
