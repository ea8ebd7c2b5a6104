/*
 * A window that records an account's statement or passbook balance at a date and compares it with
 * the book's balance. load() fills the account box from the book and shows the list. Each change
 * of account, each record and each removal rebuilds the list from ledger::compareBalances.
 * Recording and removing write through the ledger functions, are refused while the book is
 * read-only, show their outcome in lblResult, and emit changed() only after the write succeeds.
 */
#include "reconcile/reconcilewindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/numbers.h"
#include "ledger/statementbalances.h"
#include "platform/messages.h"
#include "platform/named.h"

using platform::named;

// Builds the controls and the layout only; the account box stays empty until load(), which matches
// startAccount_ against the items.
ReconcileWindow::ReconcileWindow(const ledger::Book& book, const QString& account, QWidget* parent)
    : QWidget(parent, Qt::Window), book_(book), startAccount_(account) {
  setObjectName(QStringLiteral("frmReconcile"));
  setWindowTitle(QStringLiteral("残高の照合"));
  setAttribute(Qt::WA_DeleteOnClose);

  cboAccount = named<QComboBox>("cboAccount");
  dtpDate = named<QDateEdit>("dtpDate");
  dtpDate->setCalendarPopup(true);
  dtpDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  dtpDate->setDate(ledger::today());
  txtBalance = named<QLineEdit>("txtBalance");
  txtBalance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  txtBalance->setPlaceholderText(QStringLiteral("例: 123,456"));
  cmdRecord = named<QPushButton>("cmdRecord", QStringLiteral("記録(&R)"));
  lblResult = named<QLabel>("lblResult");
  lblResult->setWordWrap(true);
  lstBalances = named<QTreeWidget>("lstBalances");
  lstBalances->setRootIsDecorated(false);
  lstBalances->setHeaderLabels({QStringLiteral("日付"), QStringLiteral("明細の残高"), QStringLiteral("帳簿の残高"),
                                QStringLiteral("差"), QStringLiteral("記録元")});
  lstBalances->setMinimumHeight(200);
  cmdRemove = named<QPushButton>("cmdRemove", QStringLiteral("削除(&D)"));
  cmdClose = named<QPushButton>("cmdClose", QStringLiteral("閉じる"));

  auto* accountLabel = new QLabel(QStringLiteral("口座(&A)"));
  accountLabel->setBuddy(cboAccount);
  auto* dateLabel = new QLabel(QStringLiteral("日付(&T)"));
  dateLabel->setBuddy(dtpDate);
  auto* balanceLabel = new QLabel(QStringLiteral("その日の終わりの残高(&B)"));
  balanceLabel->setBuddy(txtBalance);
  auto* hint = new QLabel(QStringLiteral("紙の明細や通帳の残高を記録すると、帳簿の残高と合うかをそのつど確かめます。"
                                         "カードの未払いはマイナスで書きます。"));
  hint->setObjectName(QStringLiteral("lblHint"));
  hint->setWordWrap(true);

  auto* form = new QGridLayout;
  form->addWidget(accountLabel, 0, 0);
  form->addWidget(cboAccount, 0, 1);
  form->addWidget(dateLabel, 1, 0);
  form->addWidget(dtpDate, 1, 1);
  form->addWidget(balanceLabel, 2, 0);
  form->addWidget(txtBalance, 2, 1);
  form->addWidget(cmdRecord, 2, 2);
  form->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdRemove);
  buttons->addStretch(1);
  buttons->addWidget(cmdClose);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(hint);
  outer->addLayout(form);
  outer->addWidget(lblResult);
  outer->addWidget(lstBalances, 1);
  outer->addLayout(buttons);
  resize(560, 420);

  // A new account drops the previous result, which belonged to the old one.
  connect(cboAccount, &QComboBox::currentIndexChanged, this, [this] {
    lblResult->clear();
    showList();
  });
  connect(cmdRecord, &QPushButton::clicked, this, &ReconcileWindow::cmdRecord_Click);
  connect(txtBalance, &QLineEdit::returnPressed, this, &ReconcileWindow::cmdRecord_Click);
  connect(cmdRemove, &QPushButton::clicked, this, &ReconcileWindow::cmdRemove_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

bool ReconcileWindow::load() {
  const ledger::AccountList accounts = ledger::AccountList::read(book_);
  if (!accounts.ok) {
    platform::message(this, accounts.error, true);
    return false;
  }
  // Keeps currentIndexChanged quiet while the box is refilled, so showList runs once, below,
  // instead of once for each item added.
  const QSignalBlocker block(cboAccount);
  cboAccount->clear();
  const QStringList names = accounts.withCash();
  // Blank names are skipped, but each kept item carries its position in withCash(): with names A,
  // blank, B, the item for B carries twoDigits(2), not twoDigits(1).
  for (int i = 0; i < names.size(); ++i)
    if (!names[i].trimmed().isEmpty()) cboAccount->addItem(names[i], ledger::twoDigits(i));
  // startAccount_ is compared with the item data, not the shown name; an unknown account selects
  // the first item.
  const int start = cboAccount->findData(startAccount_);
  cboAccount->setCurrentIndex(start >= 0 ? start : 0);
  showList();
  return true;
}

// The key of the current item, as the ledger functions take it; empty while the box has no items.
QString ReconcileWindow::account() const { return cboAccount->currentData().toString(); }

void ReconcileWindow::showResult(const QString& text, bool wrong) {
  lblResult->setText(text);
  // An empty style sheet returns the label to its normal colour after a red message.
  lblResult->setStyleSheet(wrong ? QStringLiteral("color: #b00020;") : QString());
}

void ReconcileWindow::showList() {
  lstBalances->clear();
  QString problem;
  const QList<ledger::BalanceComparison> kept = ledger::compareBalances(book_, account(), &problem);
  // On a failure the list stays empty, and removal is disabled because there is nothing to select.
  if (!problem.isEmpty()) {
    showResult(problem, true);
    cmdRemove->setEnabled(false);
    return;
  }
  for (const ledger::BalanceComparison& c : kept) {
    auto* item = new QTreeWidgetItem(lstBalances, ledger::balanceCells(c));
    // Keeps the row's date as a QDate, so removal does not depend on how the date column is
    // written.
    item->setData(0, Qt::UserRole, c.expected.date);
    item->setToolTip(0, c.text());
    for (int col : {1, 2, 3}) item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    if (!c.agrees())
      for (int col = 0; col < 5; ++col) item->setForeground(col, QColor(0xb0, 0x00, 0x20));
  }
  lstBalances->sortItems(0, Qt::AscendingOrder);
  for (int col = 0; col < 5; ++col) lstBalances->resizeColumnToContents(col);
  cmdRemove->setEnabled(lstBalances->topLevelItemCount() > 0);
}

void ReconcileWindow::cmdRecord_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  const std::optional<qint64> yen = ledger::parseYen(txtBalance->text());
  if (!yen) {
    showResult(QStringLiteral("残高「%1」は円の金額ではありません（例: 123,456、マイナスは -5,000）").arg(txtBalance->text()), true);
    txtBalance->setFocus();
    return;
  }
  const ledger::StatementBalance b{account(), dtpDate->date(), *yen, ledger::BalanceOrigin::Hand};
  QString problem;
  if (!ledger::recordStatementBalance(book_, b, QStringLiteral("残高の記録 %1").arg(cboAccount->currentText()), &problem)) {
    showResult(problem, true);
    return;
  }
  // The result shown compares only this balance; the list below is then rebuilt with every
  // balance.
  const ledger::BalanceComparison c = ledger::compareBalance(book_, b);
  showResult(c.text(), !c.agrees());
  // The input is cleared only on success, so a rejected amount stays there to be corrected.
  txtBalance->clear();
  showList();
  emit changed();
}

void ReconcileWindow::cmdRemove_Click() {
  QTreeWidgetItem* item = lstBalances->currentItem();
  if (!item) {
    showResult(QStringLiteral("削除する残高を一覧から選んでください"), true);
    return;
  }
  if (platform::refuseWhileReadOnly(book_, this)) return;
  QString problem;
  if (!ledger::removeStatementBalance(book_, account(), item->data(0, Qt::UserRole).toDate(), &problem)) {
    showResult(problem, true);
    return;
  }
  // Reads the date text before showList clears the list, which deletes this item.
  showResult(QStringLiteral("%1 の残高の記録を削除しました").arg(item->text(0)), false);
  showList();
  emit changed();
}
