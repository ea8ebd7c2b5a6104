#include "settings/optionswindow.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ledger/accounts.h"
#include "platform/messages.h"
#include "platform/named.h"
#include "settings/settings_logic.h"
#include "ledger/journal.h"

namespace {

using platform::named;

QPlainTextEdit* textBox(const char* name, bool bothScrollBars) {
  auto* box = named<QPlainTextEdit>(name);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);  // one text line is one file line
  box->setTabChangesFocus(true);                 // Tab moves on; no tab characters in the files
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setHorizontalScrollBarPolicy(bothScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  return box;
}

QPushButton* button(const char* name, const QString& text) {
  auto* b = named<QPushButton>(name, text);
  b->setAutoDefault(false);  // Enter in the list must not save or close anything
  return b;
}

QLabel* wrappedLabel(const char* name, const QString& text) {
  auto* l = named<QLabel>(name, text);
  l->setWordWrap(true);
  return l;
}

// The column beside a text box: its "登録" button with its label below.
QWidget* sidePanel(QPushButton* button, QLabel* label) {
  auto* panel = new QWidget;
  panel->setFixedWidth(200);
  auto* l = new QVBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(button);
  l->addWidget(label);
  l->addStretch(1);
  return panel;
}

}  // namespace

OptionsWindow::OptionsWindow(const ledger::Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("ｵﾌﾟｼｮﾝ"));
  // A fixed dialog: no minimise and maximise buttons; owned by the main window, so no taskbar
  // entry of its own.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(false);

  SSTab1 = named<QTabWidget>("SSTab1");

  // Tab "口座名登録": the account list.
  Text1 = textBox("Text1", false);
  Command1 = button("Command1", QStringLiteral("登録"));
  Label1 = wrappedLabel("Label1", QString());
  Label1->setStyleSheet(QStringLiteral("color: #b00000;"));
  Label1->hide();
  auto* accounts = new QWidget;
  auto* al = new QHBoxLayout(accounts);
  al->addWidget(Text1, 1);
  al->addWidget(sidePanel(Command1, Label1));
  SSTab1->addTab(accounts, QStringLiteral("口座名登録"));

  // Tab "項目名登録": the category menu.
  Text2 = textBox("Text2", true);
  Command2 = button("Command2", QStringLiteral("登録"));
  Label2 = wrappedLabel("Label2", QString());
  Label3 = wrappedLabel("Label3", settings::kMenuHint);
  auto* menu = new QWidget;
  auto* ml = new QGridLayout(menu);
  ml->addWidget(Label3, 0, 0, 1, 2);
  ml->addWidget(Text2, 1, 0);
  ml->addWidget(sidePanel(Command2, Label2), 1, 1);
  ml->setColumnStretch(0, 1);
  SSTab1->addTab(menu, QStringLiteral("項目名登録"));

  // Tab "予算設定": the category names beside their budget lines.
  List1 = named<QListWidget>("List1");
  List1->setFocusPolicy(Qt::NoFocus);
  List1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  List1->setFixedWidth(160);
  Text3 = textBox("Text3", false);
  Text3->setFixedWidth(160);
  Text3->document()->setDocumentMargin(0);  // its lines start level with List1's rows
  Command3 = button("Command3", QStringLiteral("登録"));
  Label5 = wrappedLabel("Label5", settings::kBudgetHint);
  auto* budget = new QWidget;
  auto* bl = new QHBoxLayout(budget);
  bl->addWidget(List1);
  bl->addWidget(Text3);
  bl->addStretch(1);
  bl->addWidget(sidePanel(Command3, Label5));
  SSTab1->addTab(budget, QStringLiteral("予算設定"));
  // The list follows the budget box line for line.
  connect(Text3->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int first) {
    if (QListWidgetItem* item = List1->item(first)) List1->scrollToItem(item, QAbstractItemView::PositionAtTop);
  });

  cmdOK = button("cmdOK", QStringLiteral("閉じる"));
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(cmdOK);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(SSTab1);
  outer->addLayout(bottom);

  SSTab1->setCurrentIndex(0);
  setFixedSize(600, 440);

  connect(Command1, &QPushButton::clicked, this, &OptionsWindow::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &OptionsWindow::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &OptionsWindow::Command3_Click);
  // "閉じる" (and Esc, and the title bar's close button) drop unsaved edits and unload the window.
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
  connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void OptionsWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The boxes are filled once per opening; coming back to the window leaves them as they are.
  if (!loaded_) loadBoxes();
}

void OptionsWindow::loadBoxes() {
  loaded_ = true;
  const settings::OptionsContent c = settings::loadOptions(book_);
  Text1->setPlainText(c.accounts);
  Label2->setText(settings::kMenuRule);
  Text2->setPlainText(c.menu);
  List1->clear();
  List1->addItems(c.categories);
  // One list row per text line of the budget box.
  const int lineHeight = QFontMetrics(Text3->font()).lineSpacing();
  for (int i = 0; i < List1->count(); ++i) List1->item(i)->setSizeHint(QSize(0, lineHeight));
  Text3->setPlainText(c.budget);
  menuComplete_ = c.menuComplete;
  Label1->setText(c.notices.join(QLatin1Char('\n')));
  Label1->setVisible(!c.notices.isEmpty());
}

void OptionsWindow::Command1_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("口座名の保存"));
  Label1->hide();
  const settings::SaveOutcome out =
      settings::saveAccountList(book_, Text1->toPlainText(), ledger::kMaxAccount);
  if (!out.refusal.isEmpty()) {
    platform::beep();
    Label1->setText(out.refusal);
    Label1->show();
    return;
  }
  if (!out.problems.empty()) platform::message(this, out.problems.text(), true);
}

void OptionsWindow::Command2_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("項目・品目の保存"));
  const settings::SaveOutcome out = settings::saveCategoryMenu(book_, Text2->toPlainText());
  if (!out.refusal.isEmpty()) {
    platform::beep();
    Label2->setText(out.refusal);
    return;
  }
  if (!out.problems.empty()) {
    Label2->setText(settings::kMenuRule);
    platform::message(this, out.problems.text(), true);
    return;
  }
  Label2->setText(settings::kMenuSaved);
}

void OptionsWindow::Command3_Click() {
  if (platform::refuseWhileReadOnly(book_, this)) return;
  ledger::Operation op(book_, QStringLiteral("予算の保存"));
  QStringList categories;
  for (int i = 0; i < List1->count(); ++i) categories.append(List1->item(i)->text());
  const settings::SaveOutcome out = settings::saveBudget(book_, Text3->toPlainText(), categories, menuComplete_);
  if (!out.refusal.isEmpty()) {
    platform::message(this, out.refusal, true);
    return;
  }
  if (!out.problems.empty()) platform::message(this, out.problems.text(), true);
}
