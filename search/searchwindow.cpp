/*
 * A non-modal window that searches the book. The constructor builds the form, and fillPickers()
 * fills the account and category pickers. cmdSearch_Click() turns the controls into a
 * search::Query and runs searchBook(). It stores the outcome in result_ and draws one grid row per
 * hit, in hit order. That shared order lets openRow(), reached by a double click or by Enter
 * through eventFilter(), use a grid row as an index into result_.hits; gridRowOf() checks the line
 * is still there before showLineRequested is emitted. saveCsv() writes result_ as it stands.
 */
#include "search/searchwindow.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/datastore.h"
#include "ledger/numbers.h"
#include "platform/messages.h"
#include "platform/named.h"

using platform::named;

namespace {

// Index 0 of both pickers: cmdSearch_Click reads index 0 as "no filter" and every later index as
// one past the value it stands for.
const QString kAll = QStringLiteral("すべて");

// Refills a picker with "すべて" and `items`, keeping the position chosen when it is still there.
void refill(QComboBox* box, const QStringList& items) {
  // The choice is kept by position, not by text. If the list shrinks below it, or the box was
  // empty (index -1), the choice falls back to 0; for example, kept 3 with two new items gives a
  // count of 3, so index 0.
  const int kept = box->currentIndex();
  box->clear();
  box->addItem(kAll);
  box->addItems(items);
  box->setCurrentIndex(kept > 0 && kept < box->count() ? kept : 0);
}

}  // namespace

SearchWindow::SearchWindow(const ledger::Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(QStringLiteral("検索"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);
  // Closing the window deletes it, and the results it holds go with it.
  setAttribute(Qt::WA_DeleteOnClose);

  txtText = named<QLineEdit>("txtText");
  txtText->setPlaceholderText(QStringLiteral("品目に含む文字（空ならすべて）"));
  txtFrom = named<QLineEdit>("txtFrom");
  txtTo = named<QLineEdit>("txtTo");
  for (QLineEdit* month : {txtFrom, txtTo}) {
    month->setPlaceholderText(QStringLiteral("YYYY/MM"));
    month->setMaximumWidth(90);
  }
  cboAccount = named<QComboBox>("cboAccount");
  cboCategory = named<QComboBox>("cboCategory");
  txtMin = named<QLineEdit>("txtMin");
  txtMax = named<QLineEdit>("txtMax");
  for (QLineEdit* amount : {txtMin, txtMax}) {
    amount->setMaximumWidth(90);
    amount->setAlignment(Qt::AlignRight);
  }
  cmdSearch = named<QPushButton>("cmdSearch", QStringLiteral("検索"));
  cmdSearch->setDefault(true);
  grdResults = named<QTableWidget>("grdResults", 0, 5);
  grdResults->setHorizontalHeaderLabels(
      {QStringLiteral("日付"), QStringLiteral("口座"), QStringLiteral("項目"), QStringLiteral("品目"), QStringLiteral("金額")});
  grdResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdResults->setSelectionMode(QAbstractItemView::SingleSelection);
  grdResults->verticalHeader()->hide();
  grdResults->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  // Lets eventFilter() take Enter on the grid before the table handles it.
  grdResults->installEventFilter(this);
  lblSummary = named<QLabel>("lblSummary");
  cmdCsv = named<QPushButton>("cmdCsv", QStringLiteral("CSV保存..."));
  // Keeps the CSV button from becoming the default when it has focus, so Enter in the form still
  // runs the search.
  cmdCsv->setAutoDefault(false);

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("品目")), 0, 0);
  form->addWidget(txtText, 0, 1, 1, 5);
  form->addWidget(new QLabel(QStringLiteral("期間")), 1, 0);
  form->addWidget(txtFrom, 1, 1);
  form->addWidget(new QLabel(QStringLiteral("～")), 1, 2);
  form->addWidget(txtTo, 1, 3);
  form->addWidget(new QLabel(QStringLiteral("口座")), 2, 0);
  form->addWidget(cboAccount, 2, 1);
  form->addWidget(new QLabel(QStringLiteral("項目")), 2, 2);
  form->addWidget(cboCategory, 2, 3);
  form->addWidget(new QLabel(QStringLiteral("金額")), 3, 0);
  form->addWidget(txtMin, 3, 1);
  form->addWidget(new QLabel(QStringLiteral("～")), 3, 2);
  form->addWidget(txtMax, 3, 3);
  form->addWidget(cmdSearch, 3, 5);
  form->setColumnStretch(4, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblSummary, 1);
  bottom->addWidget(cmdCsv);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addWidget(grdResults, 1);
  all->addLayout(bottom);
  resize(720, 520);

  connect(cmdSearch, &QPushButton::clicked, this, &SearchWindow::cmdSearch_Click);
  connect(cmdCsv, &QPushButton::clicked, this, &SearchWindow::cmdCsv_Click);
  // The column is ignored: any cell opens the row's hit.
  connect(grdResults, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
  fillPickers();
  lblSummary->setText(QString());
}

void SearchWindow::fillPickers() {
  refill(cboAccount, ledger::AccountList::read(book_).withCash());
  refill(cboCategory, ledger::CategoryMenu::read(book_).names());
}

void SearchWindow::cmdSearch_Click() {
  search::Query query;
  query.text = txtText->text();
  bool ok = true;
  query.from = search::monthFrom(txtFrom->text(), &ok);
  // Each call sets `ok` afresh, so one flag serves all four checks; the first bad control stops
  // everything before the book is read.
  if (!ok) return platform::message(this, QStringLiteral("期間の始めの「%1」は YYYY/MM の形の年月ではありません").arg(txtFrom->text()), true);
  query.to = search::monthFrom(txtTo->text(), &ok);
  if (!ok) return platform::message(this, QStringLiteral("期間の終わりの「%1」は YYYY/MM の形の年月ではありません").arg(txtTo->text()), true);
  query.minAmount = search::amountFrom(txtMin->text(), &ok);
  if (!ok) return platform::message(this, QStringLiteral("金額の下限「%1」は数ではありません").arg(txtMin->text()), true);
  query.maxAmount = search::amountFrom(txtMax->text(), &ok);
  if (!ok) return platform::message(this, QStringLiteral("金額の上限「%1」は数ではありません").arg(txtMax->text()), true);
  // Picker index i stands for account i-1: index 1 gives twoDigits(0), index 3 gives twoDigits(2).
  if (cboAccount->currentIndex() > 0) query.account = ledger::twoDigits(cboAccount->currentIndex() - 1);
  // The index is the category number itself, since menu name i (0-based) is category i+1, as in
  // categoryFrom().
  if (cboCategory->currentIndex() > 0) query.category = cboCategory->currentIndex();

  const search::SearchResult r = search::searchBook(book_, query);
  if (!r.ok) return platform::message(this, r.error, true);
  // Only a search that ran replaces the results; a refused one leaves the old grid and result_ in
  // place.
  result_ = r;
  // Clearing to zero rows first drops the old items before the new rows are filled.
  grdResults->setRowCount(0);
  grdResults->setRowCount(int(result_.hits.size()));
  for (int i = 0; i < result_.hits.size(); ++i) {
    const search::Hit& h = result_.hits[i];
    const QStringList cells{h.shownDate(), h.accountName, h.categoryName, h.product(), ledger::plainForm(h.amount)};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grdResults->setItem(i, c, item);
    }
  }
  grdResults->resizeColumnsToContents();
  // resizeColumnsToContents() fixes every column's width, so the product column is set to stretch
  // again.
  grdResults->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  lblSummary->setText(search::summaryText(result_));
  // Notices come after the grid is filled, so the hits that were read still show.
  if (!result_.notices.isEmpty())
    platform::message(this, QStringLiteral("読めなかったところがあります:\n") + result_.notices.join(QLatin1Char('\n')));
}

void SearchWindow::openRow(int row) {
  // Also covers currentRow() of -1 when no row is current.
  if (row < 0 || row >= result_.hits.size()) return;
  const search::Hit& hit = result_.hits[row];
  const auto gridRow = search::gridRowOf(book_, hit);
  if (!gridRow) return platform::message(this, search::kLineMoved, true);
  emit showLineRequested(hit.account, hit.month, *gridRow);
}

void SearchWindow::cmdCsv_Click() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("CSV保存"), book_.folder(),
                                                    QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return;
  saveCsv(path);
}

bool SearchWindow::saveCsv(const QString& path) {
  // Writes result_ even before any search; with no hits, only the header row is written.
  const ledger::WriteResult w = ledger::writeFileAt(book_, path, search::resultsCsv(result_));
  if (!w) platform::message(this, w.error, true);
  return w.ok;
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grdResults && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      openRow(grdResults->currentRow());
      // The key is consumed, so the table does not also act on Enter; every other event goes on to
      // QDialog.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
