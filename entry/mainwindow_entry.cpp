// The entry panel of the main window: the category and product pickers, the amount field and
// the recording of new entries and transfers.
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <functional>

#include "entry/mainwindow.h"
#include "ledger/newentry.h"
#include "entry/picker_logic.h"
#include "ledger/datastore.h"
#include "platform/eventfilter.h"
#include "platform/messages.h"
#include "ledger/journal.h"

namespace {

bool isEnter(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Focus that moves inside the window, as opposed to the whole window losing or regaining the
// focus (another application, a message box): only the former runs the amount field's handlers.
bool focusMovedWithinWindow(QEvent* event) {
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void showList(QListWidget* list, const QStringList& items) {
  list->clear();
  list->addItems(items);
}

}  // namespace

// Connects the handlers of this part of the main window.
void MainWindow::setupEntry() {
  connect(Combo1, &QComboBox::activated, this, &MainWindow::Combo1_Click);
  connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { List1_Click(List1->row(item)); });
  connect(List3, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { List3_Click(List3->row(item)); });
  connect(Command11, &QPushButton::clicked, this, &MainWindow::Command11_Click);
  connect(Command1, &QPushButton::clicked, this, &MainWindow::Command1_Click);
  // Typing through an input method sends no key presses; an edit offers "登録" all the same.
  connect(text4, &QLineEdit::textEdited, this, &MainWindow::text4_KeyPress);

  auto* filter = new platform::FunctionFilter(this, [this](QObject* watched, QEvent* event) {
    if (watched == text4 && event->type() == QEvent::KeyPress) {
      if (isEnter(event)) {
        text4_Enter();
        return true;
      }
      // Keys that type something offer "登録"; moving the focus with Tab does not.
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) text4_KeyPress();
      return false;
    }
    if (watched == Text2) {
      if (event->type() == QEvent::MouseButtonPress) Text2_Click();
      if (event->type() == QEvent::FocusIn && focusMovedWithinWindow(event)) Text2_GotFocus();
      if (event->type() == QEvent::FocusOut && focusMovedWithinWindow(event)) Text2_LostFocus();
      return false;
    }
    // Enter in a list picks its current entry as a click does.
    if (watched == List1 && isEnter(event)) {
      List1_Click(List1->currentRow());
      return true;
    }
    if (watched == List3 && isEnter(event)) {
      List3_Click(List3->currentRow());
      return true;
    }
    return false;
  });
  for (QWidget* w : std::initializer_list<QWidget*>{text4, Text2, List1, List3}) w->installEventFilter(filter);
}

void MainWindow::Combo1_Click(int position) {
  if (position < 0) return;
  text4->clear();
  List1->clear();
  const entry::CategoryChoice choice = entry::chooseCategory(book_, position, Combo1->itemText(position));
  Text3->setText(choice.number);
  List1->addItems(choice.products);
  Label1->setVisible(choice.showPartner);
  Label2->setVisible(choice.showPartner);
  combo3->setVisible(choice.showPartner);
  if (choice.showPartner) {
    Label2->setText(choice.direction);
    Label1->clear();
  }
}

void MainWindow::List1_Click(int row) {
  Command11->hide();
  if (row < 0 || row >= List1->count()) return;
  text4->setText(List1->item(row)->text());
  // An empty place holds no product to learn.
  if (!text4->text().isEmpty()) learnProduct();
  if (!Text2->text().isEmpty()) List3->show();
}

void MainWindow::learnProduct() {
  if (ledger::isReadOnly(book_)) return;  // the pick fills the field; the menu keeps its order
  ledger::Operation op(book_, QStringLiteral("品目の学習 %1").arg(text4->text()));
  ledger::Problems problems;
  const entry::ProductUpdate u = entry::learnPickedProduct(book_, Combo1->currentText(), text4->text(), problems);
  if (u.listed) showList(List1, u.places);
  reportProblems(problems);
}

void MainWindow::text4_KeyPress() { Command11->show(); }

void MainWindow::text4_Enter() {
  QString problem;
  const auto amount = ledger::evaluateAmount(Text2->text(), &problem);
  if (!amount) {
    platform::message(this, problem, true);
    return;
  }
  Text2->setText(*amount);
  recordFromPanel();
}

void MainWindow::Command11_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("品目の登録 %1").arg(text4->text()));
  ledger::Problems problems;
  const entry::ProductUpdate u = entry::registerProduct(book_, Combo1->currentText(), text4->text(), problems);
  if (!u.message.isEmpty()) platform::message(this, u.message, true);
  if (u.listed) showList(List1, u.places);
  if (u.written) Command11->hide();
  reportProblems(problems);
}

void MainWindow::Text2_Click() { Text2->clear(); }

void MainWindow::Text2_GotFocus() {
  if (!text4->text().isEmpty()) List3->show();
  loadAccounts();
}

void MainWindow::Text2_LostFocus() {
  QString problem;
  const auto amount = ledger::evaluateAmount(Text2->text(), &problem);
  if (amount)
    Text2->setText(*amount);
  else
    platform::message(this, problem, true);
}

void MainWindow::List3_Click(int row) {
  if (row < 0 || row >= Combo2->count()) return;
  {
    const QSignalBlocker block(Combo2);
    Combo2->setCurrentIndex(row);
  }
  List3->hide();
  switchAccount();
  recordFromPanel();
}

void MainWindow::Command1_Click() { recordFromPanel(); }

void MainWindow::recordFromPanel() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("入力 %1%2%3").arg(gatu->text(), nichi->text(), text4->text()));
  Label1->clear();
  // The balance caption comes back in place of any request shown there.
  Label12->setText(QStringLiteral("残高"));

  ledger::NewEntry e;
  e.month = shownMonth();
  e.day = nichi->text();
  e.product = text4->text();
  e.category = Text3->text();
  e.amount = Text2->text();
  e.account = Combo2->currentIndex();
  e.accountName = Combo2->currentText();
  e.partner = combo3->currentIndex();
  e.partnerName = combo3->currentText();

  ledger::Problems problems;
  const ledger::EntryResult r = ledger::recordEntry(book_, e, problems);
  if (!r.account.isEmpty()) shownAccount = r.account;
  if (!r.message.isEmpty()) platform::message(this, r.message, r.beep);
  if (r.rebuildGrid) rebuildGrid();
  if (r.clearFields) {
    text4->clear();
    Text2->clear();
  }
  reportProblems(problems);
}
