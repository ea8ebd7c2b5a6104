// The main window's side of other programs' changes: the book's folder is watched (entry::BookWatch)
// and what the window shows is read again when another program (the command line, an import run
// by a timer, the phone page) changed the book, without the user having to ask.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "entry/bookwatch.h"
#include "entry/mainwindow.h"
#include "ledger/accounts.h"
#include "ledger/journal.h"
#include "platform/flexgrid.h"
#include "recurring/recurringwindow.h"

namespace {

QStringList itemsOf(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out.append(box->itemText(i));
  return out;
}

}  // namespace

void MainWindow::startWatchingBook() {
  if (bookWatch_) {
    bookWatch_->setBook(book_);
    return;
  }
  bookWatch_ = std::make_unique<entry::BookWatch>(
      book_, [this] { return readyToShowChanges(); }, [this] { showChangesOfOtherPrograms(); });
}

bool MainWindow::readyToShowChanges() const {
  if (ledger::operationRunning(book_)) return false;
  // A row being edited in the grid would lose what the user typed into it.
  if (Text1->isVisible() || Combo4->isVisible() || Combo5->isVisible()) return false;
  if (QApplication::activeModalWidget()) return false;
  return true;
}

void MainWindow::showChangesOfOtherPrograms() {
  const int row = MSFlexGrid1->row();
  const int col = MSFlexGrid1->col();
  const int rows = MSFlexGrid1->rows();
  // The lists, only when they differ: reading them again would otherwise drop the user's choices.
  const ledger::AccountList accounts = ledger::AccountList::read(book_);
  if (accounts.ok && itemsOf(Combo2) != accounts.withCash()) {
    const int account = Combo2->currentIndex();
    const int partner = combo3->currentIndex();
    loadAccounts(accounts);
    loadPartnerAccounts(accounts);
    const QSignalBlocker b2(Combo2), b3(combo3);
    if (account >= 0 && account < Combo2->count()) Combo2->setCurrentIndex(account);
    if (partner >= 0 && partner < combo3->count()) combo3->setCurrentIndex(partner);
  }
  if (const auto names = entry::readCategoryNames(book_); names && itemsOf(Combo1) != *names) {
    const int category = Combo1->currentIndex();
    const QSignalBlocker b1(Combo1), b5(Combo5);
    fillCategories(*names);
    Combo1->setCurrentIndex(category < Combo1->count() ? category : -1);
  }

  // The month and the balance, with the row the user chose kept while the rows are the same; the
  // kept statement balances are compared again (another program's change is not counted).
  balanceCheckCount_ = ~quint64(0);
  rebuildGrid();
  if (MSFlexGrid1->rows() == rows) {
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(col);
  } else {
    MSFlexGrid1->setRow(0);
    updateLabel10();
  }

  for (RecurringWindow* f : findChildren<RecurringWindow*>(Qt::FindDirectChildrenOnly))
    if (f->isVisible()) f->reloadList();
  tellImportWindow();
  refreshUndoMenu();
}
