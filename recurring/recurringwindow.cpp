/*
 * Builds the recurring-entries window and connects its controls to the functions of
 * recurring_logic. The constructor only lays out the controls and connects the handlers; load must
 * run before the window is shown, to fill the pickers and List1 from the data files. Adding and
 * removing read the controls' texts, call addEntry or deleteEntry, then reread List1 or drop the
 * removed row. A run passes List1's lines and the year and month texts to runMonth and shows the
 * report in List2, which a press on the window's background hides again.
 */
#include "recurring/recurringwindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ledger/clock.h"
#include "platform/messages.h"
#include "platform/named.h"
#include "recurring/recurring_logic.h"
#include "ledger/journal.h"

namespace {

using platform::named;

// A picker the user may also type into; what is typed never becomes an item.
QComboBox* picker(const char* name) {
  auto* box = named<QComboBox>(name);
  // Editable so a name can be typed; NoInsert keeps typed texts out of the items, so
  // pickerPosition gives -1 for a name that is not listed.
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

QPushButton* button(const char* name, const QString& text) {
  auto* b = named<QPushButton>(name, text);
  b->setAutoDefault(false);
  return b;
}

// Sets a picker's items and its text without running its handlers.
void fill(QComboBox* box, const QStringList& items, const QString& text) {
  // Blocking signals keeps Combo2's editTextChanged from calling Combo2_Click while its items are
  // half filled.
  const QSignalBlocker block(box);
  box->clear();
  box->addItems(items);
  const int at = box->findText(text, Qt::MatchExactly);
  // A text that is no item gives index -1 and is then set as the edit text; an empty text leaves
  // the picker blank.
  box->setCurrentIndex(at);
  if (at < 0) box->setEditText(text);
}

}  // namespace

RecurringWindow::RecurringWindow(const ledger::Book& book, QWidget* parent) : QWidget(parent, Qt::Window), book_(book) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("毎月の一括処理"));
  // The window is deleted when closed, so each opening builds a new one.
  setAttribute(Qt::WA_DeleteOnClose);

  // Frame "追加、削除": the pickers of one recurring entry.
  Frame1 = named<QGroupBox>("Frame1", QStringLiteral("追加、削除"));
  Combo2 = picker("Combo2");
  Text1 = named<QLineEdit>("Text1");
  Label4 = named<QLabel>("Label4", QStringLiteral("口座"));
  combo3 = picker("combo3");
  Label10 = named<QLabel>("Label10", QStringLiteral("対象口座"));
  Combo7 = picker("Combo7");
  Text2 = named<QLineEdit>("Text2");
  Text2->setAlignment(Qt::AlignRight);
  Combo4 = picker("Combo4");
  Combo6 = picker("Combo6");
  Command2 = button("Command2", QStringLiteral("追加"));
  sakujo = button("sakujo", QStringLiteral("削除"));
  auto* g = new QGridLayout(Frame1);
  g->addWidget(named<QLabel>("Label1", QStringLiteral("項目")), 0, 0);
  g->addWidget(Combo2, 0, 1);
  g->addWidget(named<QLabel>("Label2", QStringLiteral("品名")), 0, 2);
  g->addWidget(Text1, 0, 3, 1, 3);
  g->addWidget(Label4, 1, 0);
  g->addWidget(combo3, 1, 1);
  g->addWidget(Label10, 1, 2);
  g->addWidget(Combo7, 1, 3, 1, 3);
  g->addWidget(named<QLabel>("Label3", QStringLiteral("金額")), 2, 0);
  g->addWidget(Text2, 2, 1);
  g->addWidget(named<QLabel>("Label5", QStringLiteral("月")), 2, 2);
  g->addWidget(Combo4, 2, 3);
  g->addWidget(named<QLabel>("Label6", QStringLiteral("日")), 2, 4);
  g->addWidget(Combo6, 2, 5);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Command2);
  buttons->addWidget(sakujo);
  g->addLayout(buttons, 3, 0, 1, 6);
  g->setColumnStretch(1, 2);
  g->setColumnStretch(3, 1);
  g->setColumnStretch(5, 1);
  Combo2->setMinimumWidth(130);
  combo3->setMinimumWidth(130);
  // The partner picker keeps its place while hidden, and the account label its width, so that
  // choosing a transfer does not move the other pickers.
  for (QWidget* partner : {static_cast<QWidget*>(Label10), static_cast<QWidget*>(Combo7)}) {
    QSizePolicy p = partner->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    partner->setSizePolicy(p);
    partner->hide();
  }
  // Wide enough for the longest of the three labels, so switching between "口座", "口座↓" and "口座↑"
  // keeps the column's width.
  Label4->setMinimumWidth(Label4->fontMetrics().horizontalAdvance(QStringLiteral("口座↓")));

  // Frame "手動処理": the run month and the run button.
  Frame2 = named<QGroupBox>("Frame2", QStringLiteral("手動処理"));
  Combo1 = picker("Combo1");
  Combo5 = picker("Combo5");
  Combo1->setMinimumWidth(80);
  Combo5->setMinimumWidth(60);
  Command1 = button("Command1", QStringLiteral("処理実行"));
  auto* f2 = new QGridLayout(Frame2);
  f2->addWidget(Combo1, 0, 0);
  f2->addWidget(named<QLabel>("Label7", QStringLiteral("年")), 0, 1);
  f2->addWidget(Combo5, 0, 2);
  f2->addWidget(named<QLabel>("Label8", QStringLiteral("月の分を")), 0, 3);
  f2->addWidget(Command1, 1, 0, 1, 4);
  f2->setRowStretch(2, 1);

  Label9 = named<QLabel>("Label9", recurring::kListHeader);
  List1 = named<QListWidget>("List1");
  List2 = named<QListWidget>("List2");
  // The report stays hidden until a run.
  List2->hide();
  Command3 = button("Command3", QStringLiteral("閉じる"));

  auto* top = new QHBoxLayout;
  top->addWidget(Frame1, 1);
  top->addWidget(Frame2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(Command3);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(Label9);
  outer->addWidget(List1, 1);
  outer->addWidget(List2, 1);
  outer->addLayout(bottom);
  resize(720, 520);

  connect(Combo2, &QComboBox::activated, this, &RecurringWindow::Combo2_Click);
  // Typing a category name also shows or hides the partner picker, not only choosing an item.
  connect(Combo2, &QComboBox::editTextChanged, this, &RecurringWindow::Combo2_Click);
  connect(Command2, &QPushButton::clicked, this, &RecurringWindow::Command2_Click);
  connect(sakujo, &QPushButton::clicked, this, &RecurringWindow::removeSelectedClicked);
  connect(Command1, &QPushButton::clicked, this, &RecurringWindow::Command1_Click);
  connect(Command3, &QPushButton::clicked, this, &QWidget::close);
}

bool RecurringWindow::load() {
  const recurring::PickerLists p = recurring::loadPickers(book_);
  if (!p.ok) {
    // The message goes to the parent when there is one, since this window is not to be shown.
    platform::message(parentWidget() ? parentWidget() : this, p.error, true);
    return false;
  }
  fill(Combo2, p.categories, QString());
  fill(combo3, p.accounts, QString());
  fill(Combo7, p.accounts, QString());
  fill(Combo4, recurring::entryMonthItems(), recurring::kEveryMonth);
  fill(Combo6, recurring::dayItems(), QStringLiteral("01"));
  reloadList();
  // The run month defaults to this month of today's year.
  fill(Combo5, recurring::monthItems(), ledger::YearMonth::thisMonth().mm());
  fill(Combo1, recurring::yearItems(), QString::number(ledger::today().year()));
  // Run once by hand, because fill blocked the signals: with no category chosen the partner picker
  // stays hidden and the label reads "口座".
  Combo2_Click();
  return true;
}

void RecurringWindow::reloadList() {
  const recurring::ListRead r = recurring::readList(book_);
  List1->clear();
  List1->addItems(r.lines);
  if (!r.notice.isEmpty()) platform::message(this, r.notice, true);
}

int RecurringWindow::pickerPosition(const QComboBox* box) {
  const QString text = box->currentText();
  // The current item counts only while its text still equals the typed text; otherwise the first
  // item with exactly that text, or -1.
  if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == text) return box->currentIndex();
  return box->findText(text, Qt::MatchExactly);
}

void RecurringWindow::Combo2_Click() {
  const int category = pickerPosition(Combo2);
  const bool transfer = recurring::isTransferPosition(category);
  Label10->setVisible(transfer);
  Combo7->setVisible(transfer);
  Label4->setText(recurring::accountLabel(category));
}

void RecurringWindow::Command2_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("引去の追加 %1").arg(Text1->text()));
  recurring::EntryInput in;
  in.category = pickerPosition(Combo2);
  in.account = pickerPosition(combo3);
  in.accountName = combo3->currentText();
  in.partner = pickerPosition(Combo7);
  in.partnerName = Combo7->currentText();
  in.month = Combo4->currentText();
  in.day = Combo6->currentText();
  in.product = Text1->text();
  in.amount = Text2->text();
  const recurring::AddOutcome out = recurring::addEntry(book_, in);
  // An incomplete entry is ignored without a message.
  if (out.incomplete) return;
  if (!out.refusal.isEmpty()) {
    platform::message(this, out.refusal, true);
    return;
  }
  // The list is reread from the file, so it shows the file as it now stands.
  reloadList();
}

QStringList RecurringWindow::listLines() const {
  QStringList lines;
  for (int i = 0; i < List1->count(); ++i) lines.append(List1->item(i)->text());
  return lines;
}

void RecurringWindow::removeSelectedClicked() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("引去の削除 %1").arg(List1->currentItem() ? List1->currentItem()->text() : QString()));
  const QList<QListWidgetItem*> selected = List1->selectedItems();
  // Nothing happens without a selection.
  if (selected.isEmpty()) return;
  const int row = List1->row(selected.first());
  // The lines as last shown go along, so deleteEntry can refuse when the file has changed since.
  const QString problem = recurring::deleteEntry(book_, listLines(), row);
  if (!problem.isEmpty()) {
    platform::message(this, problem, true);
    // After a refusal the list is reread so it matches the file again.
    reloadList();
    return;
  }
  // On success only the row is dropped, without rereading; takeItem hands over the item, which is
  // then deleted.
  delete List1->takeItem(row);
}

void RecurringWindow::Command1_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("引去処理 %1/%2").arg(Combo1->currentText(), Combo5->currentText()));
  // The report is cleared and shown before the run, so a refused run leaves it empty.
  List2->clear();
  List2->show();
  const recurring::RunResult r = recurring::runMonth(book_, listLines(), Combo1->currentText(), Combo5->currentText());
  if (!r.refusal.isEmpty()) {
    platform::message(this, r.refusal);
    return;
  }
  List2->addItems(r.report);
  List2->scrollToBottom();
  // Sent after every run that was not refused, even when nothing was written.
  emit monthRun();
  // File problems are shown in a message box after the report is filled.
  if (!r.problems.empty()) platform::message(this, r.problems.text(), true);
}

void RecurringWindow::mousePressEvent(QMouseEvent* e) {
  // The base handler runs first; then a press outside every child control hides the report.
  QWidget::mousePressEvent(e);
  // A press on the window's own background, not on one of its controls, hides the report.
  if (!childAt(e->position().toPoint())) List2->hide();
}
