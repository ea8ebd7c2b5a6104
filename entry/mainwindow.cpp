#include "entry/mainwindow.h"

#include "ledger/statementbalances.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "analysis/analysiswindow.h"
#include "entry/bookwatch.h"
#include "entry/otherwindows.h"
#include "entry/startup_logic.h"
#include "reconcile/reconcilewindow.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/accounts.h"
#include "ledger/yearmonth.h"
#include "ledger/numbers.h"
#include "platform/eventfilter.h"
#include "platform/flexgrid.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "platform/named.h"
#include "platform/scrollbars.h"
#include "recurring/recurringwindow.h"
#include "settings/aboutwindow.h"
#include "settings/helpwindow.h"
#include "settings/optionswindow.h"
#include "ledger/journal.h"

using namespace ledger;

namespace {

using platform::named;

QLabel* label(const char* name, const QString& text) { return named<QLabel>(name, text); }

// A scroll bar whose top end is the larger value and whose upward steps add 1.
QScrollBar* upScrollBar(const char* name, int low, int high) {
  auto* bar = named<QScrollBar>(name, Qt::Vertical);
  bar->setRange(low, high);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setInvertedAppearance(true);
  bar->setInvertedControls(true);
  platform::stepUpwardsAdds(bar);
  return bar;
}

QLineEdit* dateField(const char* name) {
  auto* f = named<QLineEdit>(name);
  f->setFixedWidth(34);
  f->setAlignment(Qt::AlignCenter);
  return f;
}

}  // namespace

void MainWindow::markProgramWindow(QWidget* w) { platform::markProgramWindow(w); }

MainWindow::MainWindow(const ledger::Book& book, QWidget* parent) : QMainWindow(parent), book_(book) {
  setObjectName(QStringLiteral("frmMain"));
  // The main window is one of the program's windows too: the report window sets its range back
  // to this month when the user comes back to it from here.
  markProgramWindow(this);
  updateTitle();
  buildControls();
  buildMenus();
  // A click on an account in the selector switches the window to that account.
  connect(Combo2, &QComboBox::activated, this, [this] { switchAccount(); });
  setupDateNavigation();
  setupEntry();
  setupEditing();
  setupReceipt();
  load();
  entry::rememberRecentBook(book_.folder());
  startWatchingBook();
  setupAnnouncement();
}

void MainWindow::updateTitle() {
  // A data folder that cannot be written is opened read-only, and the title says so all the
  // time.
  QString title = QStringLiteral("QUILMO Ver 1.5 - %1").arg(book_.name());
  if (isReadOnly(book_)) title += QStringLiteral("（読み取り専用）");
  setWindowTitle(title);
}

bool MainWindow::openBook(const QString& folder) {
  if (folder.isEmpty()) return false;
  // A book that another start's window shows: that window comes to the front, this one keeps its
  // book, and the other window coming forward is all the user needs to see.
  if (bringOtherWindowForward(folder)) return false;
  const entry::OpenedBook opened = entry::openBookFolder(folder);
  if (opened.book.isNull()) {
    platform::message(this, opened.problem, true);
    return false;
  }
  // The windows of the present book close first: none of them may go on writing into it.
  hideEditors();
  Frame1->hide();
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) continue;
    child->close();
    child->deleteLater();
  }
  book_ = opened.book;
  announceBook();
  updateTitle();
  if (!opened.recoveryMessage.isEmpty()) platform::message(this, opened.recoveryMessage, false);
  if (!opened.syncConflictMessage.isEmpty()) platform::message(this, opened.syncConflictMessage, false);
  if (!opened.writeProblem.isEmpty()) platform::message(this, entry::readOnlyStartMessage(opened.writeProblem), false);
  Text5->setReadOnly(false);
  load();
  activate();
  refreshUndoMenu();
  entry::rememberRecentBook(book_.folder());
  startWatchingBook();
  return true;
}

void MainWindow::chooseBook() {
  const QString folder = platform::chooseFolder(this, QStringLiteral("帳簿を開く"), book_.folder());
  if (!folder.isEmpty()) openBook(folder);
}

void MainWindow::fillRecentBooks() {
  mnuRecentBooks->clear();
  const QStringList recent = entry::recentBooks();
  for (int i = 0; i < recent.size(); ++i) {
    QAction* a = mnuRecentBooks->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(recent[i]));
    const QString folder = recent[i];
    connect(a, &QAction::triggered, this, [this, folder] { openBook(folder); });
  }
  mnuRecentBooks->setEnabled(!recent.isEmpty());
}

MainWindow::~MainWindow() {
  // The children go after this body, and on their way out they lose the focus, change their
  // selection and end their editing. None of that may reach a handler of this window, whose own
  // members are gone by then: the event filters go first, then every connection from a child.
  for (platform::FunctionFilter* filter : findChildren<platform::FunctionFilter*>()) delete filter;
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void MainWindow::buildControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("centralArea"));
  setCentralWidget(central);

  // Top row: the working date, today, the account and its balance.
  nen = dateField("nen");
  gatu = dateField("gatu");
  nichi = dateField("nichi");
  VScroll1 = upScrollBar("VScroll1", 1980, 2099);
  VScroll2 = upScrollBar("VScroll2", 0, 13);
  VScroll3 = upScrollBar("VScroll3", 0, 32);
  for (QScrollBar* bar : {VScroll1, VScroll2, VScroll3}) bar->setFixedSize(17, 26);
  ltuki = label("ltuki", QStringLiteral("年"));
  Labelx = label("Labelx", QStringLiteral("月"));
  Label3 = label("Label3", QStringLiteral("日"));
  Label11 = label("Label11", QString());
  lblBalanceCheck = label("lblBalanceCheck", QString());
  lblBalanceCheck->setStyleSheet(QStringLiteral("color: #b00020;"));
  lblBalanceCheck->setMinimumWidth(0);
  lblBalanceCheck->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Label9 = label("Label9", QStringLiteral("口座"));
  Combo2 = named<QComboBox>("Combo2");
  Combo2->setEditable(false);  // a list to choose from: no typed account that names no file
  Combo2->setMinimumWidth(170);
  Label12 = label("Label12", QStringLiteral("残高"));
  zandaka = named<QLineEdit>("zandaka");
  zandaka->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  zandaka->setFixedWidth(120);

  auto* top = new QHBoxLayout;
  for (auto [field, bar, cap] : {std::tuple{nen, VScroll1, ltuki}, std::tuple{gatu, VScroll2, Labelx},
                                 std::tuple{nichi, VScroll3, Label3}}) {
    top->addWidget(field);
    top->addWidget(bar);
    top->addWidget(cap);
    top->addSpacing(6);
  }
  top->addSpacing(12);
  top->addWidget(Label11);
  top->addSpacing(12);
  top->addWidget(lblBalanceCheck, 1);
  top->addWidget(Label9);
  top->addWidget(Combo2);
  top->addSpacing(12);
  top->addWidget(Label12);
  top->addWidget(zandaka);

  // Entry panel on the left.
  Label7 = label("Label7", QStringLiteral("項目"));
  Combo1 = named<QComboBox>("Combo1");
  Combo1->setMinimumWidth(140);
  Text3 = named<QLineEdit>("Text3");
  Text3->setFixedWidth(34);
  Label8 = label("Label8", QStringLiteral("品目"));
  text4 = named<QLineEdit>("text4");
  Command11 = named<QPushButton>("Command11", QStringLiteral("登録"));
  Command11->hide();
  List1 = named<QListWidget>("List1");
  Label6 = label("Label6", QStringLiteral("金額"));
  Text2 = named<QLineEdit>("Text2");
  Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2 = label("Label2", QString());
  Label1 = label("Label1", QString());
  combo3 = named<QComboBox>("combo3");
  combo3->setEditable(false);
  Label2->hide();
  Label1->hide();
  combo3->hide();
  List3 = named<QListWidget>("List3");
  List3->hide();
  Command1 = named<QPushButton>("Command1", QStringLiteral("OK"));
  Command1->hide();

  auto* entry = new QGridLayout;
  entry->addWidget(Label7, 0, 0);
  entry->addWidget(Combo1, 0, 1);
  entry->addWidget(Text3, 0, 2);
  entry->addWidget(Label8, 1, 0);
  entry->addWidget(text4, 1, 1);
  entry->addWidget(Command11, 1, 2);
  entry->addWidget(List1, 2, 1, 1, 2);
  entry->addWidget(Label6, 3, 0);
  entry->addWidget(Text2, 3, 1);
  entry->addWidget(Command1, 3, 2);
  entry->addWidget(Label2, 4, 0);
  entry->addWidget(combo3, 4, 1);
  entry->addWidget(Label1, 4, 2);
  entry->addWidget(List3, 5, 1, 1, 2);
  entry->setRowStretch(2, 3);
  entry->setRowStretch(5, 2);
  // The panel keeps still while its optional parts come and go: hidden parts keep their room,
  // and the caption column is wide enough for the transfer captions from the start.
  for (QWidget* optional : std::initializer_list<QWidget*>{Label2, combo3, Label1, Command11, Command1, List3}) {
    QSizePolicy policy = optional->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    optional->setSizePolicy(policy);
  }
  {
    const QFontMetrics fm = Label2->fontMetrics();
    int caption = 0;
    for (const QString& text : {QStringLiteral("移動→先"), QStringLiteral("移動←元")})
      caption = qMax(caption, fm.horizontalAdvance(text));
    Label2->setMinimumWidth(caption + 2);
  }
  auto* entryBox = new QWidget;
  entryBox->setLayout(entry);
  entryBox->setFixedWidth(300);

  // The month grid with its buttons, and the receipt panel laid over its left part.
  MSFlexGrid1 = new platform::FlexGrid(6);
  MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
  Label10 = label("Label10", QString());
  Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Command4 = named<QPushButton>("Command4", QStringLiteral("削除"));
  Command3 = named<QPushButton>("Command3", QStringLiteral("ソート"));
  Command2 = named<QPushButton>("Command2", QStringLiteral("レシートへ"));

  Frame1 = named<QGroupBox>("Frame1", QStringLiteral("レシート入力"));
  Frame1->setAutoFillBackground(true);
  Label16 = label("Label16", QStringLiteral("項番,品名,金額"));
  List4 = named<QListWidget>("List4");
  Label13 = label("Label13", QStringLiteral("合計"));
  Label14 = label("Label14", QString());
  Label14->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label15 = label("Label15", QStringLiteral("金額調整"));
  Label18 = label("Label18", QStringLiteral("調整したい行を選択"));
  VScroll4 = upScrollBar("VScroll4", -32767, 32767);
  VScroll4->setValue(32767);
  VScroll4->setMinimumHeight(140);
  VScroll4->setFixedWidth(17);
  Command6 = named<QPushButton>("Command6", QStringLiteral("削除"));
  Command7 = named<QPushButton>("Command7", QStringLiteral("全削除"));
  Check1 = named<QCheckBox>("Check1", QStringLiteral("消費税付加"));
  Check1->setChecked(true);
  Text5 = named<QLineEdit>("Text5", QStringLiteral("5.0"));
  Text5->setFixedWidth(50);
  Label17 = label("Label17", QStringLiteral("％"));
  Command5 = named<QPushButton>("Command5", QStringLiteral("一括処理"));

  auto* receipt = new QGridLayout(Frame1);
  receipt->addWidget(Label16, 0, 0, 1, 3);
  receipt->addWidget(List4, 1, 0, 4, 2);
  receipt->addWidget(Label15, 1, 2);
  receipt->addWidget(VScroll4, 2, 2, 2, 1, Qt::AlignHCenter);
  receipt->addWidget(Label18, 4, 2);
  receipt->addWidget(Label13, 5, 0);
  receipt->addWidget(Label14, 5, 1);
  auto* tax = new QHBoxLayout;
  tax->addWidget(Check1);
  tax->addWidget(Text5);
  tax->addWidget(Label17);
  tax->addStretch(1);
  receipt->addLayout(tax, 6, 0, 1, 3);
  auto* receiptButtons = new QHBoxLayout;
  receiptButtons->addWidget(Command6);
  receiptButtons->addWidget(Command7);
  receiptButtons->addStretch(1);
  receiptButtons->addWidget(Command5);
  receipt->addLayout(receiptButtons, 7, 0, 1, 3);
  Frame1->setFixedWidth(380);
  Frame1->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Command2);
  buttons->addStretch(1);
  buttons->addWidget(Label10);
  buttons->addWidget(Command4);
  buttons->addSpacing(12);
  buttons->addWidget(Command3);

  auto* gridArea = new QGridLayout;
  gridArea->addWidget(MSFlexGrid1, 0, 0);
  gridArea->addWidget(Frame1, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  gridArea->addLayout(buttons, 1, 0);

  auto* middle = new QHBoxLayout;
  middle->addWidget(entryBox);
  middle->addLayout(gridArea, 1);

  auto* outer = new QVBoxLayout(central);
  outer->addLayout(top);
  outer->addLayout(middle, 1);
  outer->addSpacing(22);  // room for text written onto the window's background

  // The grid's overlay editors, shown over a clicked cell.
  Combo4 = named<QComboBox>("Combo4", MSFlexGrid1->viewport());
  Combo5 = named<QComboBox>("Combo5", MSFlexGrid1->viewport());
  Text1 = named<QLineEdit>("Text1", MSFlexGrid1->viewport());
  Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Combo4->hide();
  Combo5->hide();
  Text1->hide();

  resize(1040, 660);
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  mnuOpenBook = file->addAction(QStringLiteral("帳簿を開く(&O)..."));
  mnuOpenBook->setObjectName(QStringLiteral("mnuOpenBook"));
  connect(mnuOpenBook, &QAction::triggered, this, &MainWindow::chooseBook);
  mnuRecentBooks = file->addMenu(QStringLiteral("最近の帳簿"));
  mnuRecentBooks->setObjectName(QStringLiteral("mnuRecentBooks"));
  // The list is read from the settings (and each folder looked up) when the menu opens, not at
  // the start: the first screen does not show it.
  connect(file, &QMenu::aboutToShow, this, &MainWindow::fillRecentBooks);
  file->addSeparator();
  mnuPrint = file->addAction(QStringLiteral("印刷(&P)..."));
  mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
  mnuPrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  connect(mnuPrint, &QAction::triggered, this, &MainWindow::openReport);
  mnuBackup = file->addAction(QStringLiteral("バックアップ(&B)..."));
  mnuBackup->setObjectName(QStringLiteral("mnuBackup"));
  connect(mnuBackup, &QAction::triggered, this, &MainWindow::openBackup);
  mnuImport = file->addAction(QStringLiteral("明細の取り込み(&I)..."));
  mnuImport->setObjectName(QStringLiteral("mnuImport"));
  connect(mnuImport, &QAction::triggered, this, &MainWindow::openImport);
  mnuPhone = file->addAction(QStringLiteral("スマホから入力(&M)..."));
  mnuPhone->setObjectName(QStringLiteral("mnuPhone"));
  connect(mnuPhone, &QAction::triggered, this, &MainWindow::openPhone);
  mnuExit = file->addAction(QStringLiteral("終了(&X)"));
  mnuExit->setObjectName(QStringLiteral("mnuExit"));
  connect(mnuExit, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
  setupUndo(edit);
  setupSearch(edit);

  QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  mnuDisp = view->addAction(QStringLiteral("表示"));
  mnuDisp->setObjectName(QStringLiteral("mnuDisp"));
  connect(mnuDisp, &QAction::triggered, this, &MainWindow::openDisp);
  mnuYear = view->addAction(QStringLiteral("年間グラフ(&Y)"));
  mnuYear->setObjectName(QStringLiteral("mnuYear"));
  connect(mnuYear, &QAction::triggered, this, &MainWindow::openYear);
  mnuOptions = view->addAction(QStringLiteral("ｵﾌﾟｼｮﾝ(&O)..."));
  mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
  connect(mnuOptions, &QAction::triggered, this, &MainWindow::openOptions);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール"));
  mnuIkkatu = tools->addAction(QStringLiteral("引去処理"));
  mnuIkkatu->setObjectName(QStringLiteral("mnuIkkatu"));
  connect(mnuIkkatu, &QAction::triggered, this, &MainWindow::openRecurring);
  mnuReconcile = tools->addAction(QStringLiteral("残高の照合(&B)..."));
  mnuReconcile->setObjectName(QStringLiteral("mnuReconcile"));
  connect(mnuReconcile, &QAction::triggered, this, &MainWindow::openReconcile);

  QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  mnuhlp = help->addAction(QStringLiteral("ヘルプ"));
  mnuhlp->setObjectName(QStringLiteral("mnuhlp"));
  connect(mnuhlp, &QAction::triggered, this, &MainWindow::openHelp);
  mnuHelpAbout = help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
  mnuHelpAbout->setObjectName(QStringLiteral("mnuHelpAbout"));
  connect(mnuHelpAbout, &QAction::triggered, this, &MainWindow::openAbout);
}

void MainWindow::load() {
  // The first-run and new-month set-up are one action.
  ledger::Operation op(book_, QStringLiteral("起動時の準備"));
  Label11->setText(entry::todayCaption());

  {
    // Setting the date neither rebuilds the grid nor writes a balance file: the account
    // selector is still empty, and the grid is first built at activation.
    const QSignalBlocker b1(nen), b2(gatu), b3(nichi), b4(VScroll1), b5(VScroll2), b6(VScroll3);
    const YearMonth thisMonth = YearMonth::thisMonth();
    nen->setText(thisMonth.yy());
    VScroll1->setValue(today().year());
    gatu->setText(thisMonth.mm());
    VScroll2->setValue(today().month());
    nichi->setText(todayDD());
    VScroll3->setValue(today().day());
  }

  const int widths[] = {400, 1700, 1250, 400, 1250, 1250};
  for (int c = 0; c < 6; ++c) MSFlexGrid1->setColWidthTwips(c, widths[c]);
  // The given widths are the least ones: the day column also shows its two notes whole, and the
  // product column takes the width the window has to spare.
  MSFlexGrid1->fitColumnToText(0, QStringLiteral("dataなし"));
  MSFlexGrid1->fitColumnToText(0, QStringLiteral("読込ｴﾗｰ"));
  MSFlexGrid1->setFillColumn(1);
  MSFlexGrid1->setHeaderAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
  for (int c : {2, 4, 5}) MSFlexGrid1->setColAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  MSFlexGrid1->setColAlignment(0, Qt::AlignCenter);
  MSFlexGrid1->setColAlignment(3, Qt::AlignCenter);
  MSFlexGrid1->setRows(2);
  MSFlexGrid1->setRow(1);

  if (isReadOnly(book_)) Text5->setReadOnly(true);  // the rate is saved as it is typed

  Problems problems;
  // The cash balance file is read once here; the first account switch, which follows at once,
  // takes it from here instead of reading it again.
  entry::BalanceFile cash = entry::readBalance(book_, QStringLiteral("00"));
  // Read-only: no first-run or new-month files; the grid shows what the folder holds.
  if (!isReadOnly(book_) && !cash.value && entry::firstRunSetup(book_, problems))
    cash = entry::readBalance(book_, QStringLiteral("00"));

  const char* const headers[] = {"日", " 品目", " 支出", " 項目", " 収入", " 残高"};
  for (int c = 0; c < 6; ++c) MSFlexGrid1->setTextMatrix(0, c, QString::fromUtf8(headers[c]));
  shownAccount = QStringLiteral("00");

  const std::optional<YearMonth> month = shownMonth();
  if (!isReadOnly(book_) && month && !entry::cashMonthFileExists(book_, *month)) {
    const double b = cash.value.value_or(0.0);
    MSFlexGrid1->addItem(QStringList{QString(), QStringLiteral("新規ﾌｧｲﾙ作成中"), QString(), QStringLiteral("1"),
                                     plainForm(b), plainForm(b)}
                             .join(QLatin1Char('\t')),
                         1);
    entry::newMonthSetup(book_, *month, kMaxAccount, cash.value, problems);
  }
  // Handed to the first activation only while nothing else can have run: it is dropped as soon
  // as the event loop gets control.
  startCash_ = std::move(cash);
  QTimer::singleShot(0, this, [this] { startCash_.reset(); });
  if (!problems.empty()) reportProblems(problems);
}

void MainWindow::reportProblems(const Problems& problems) {
  Problems shown = problems;
  // Read-only: what the user asked to write was refused before anything began; a refusal left
  // here comes from a file the program keeps up to date by itself (a balance file), and the
  // title already says that nothing is saved.
  if (isReadOnly(book_)) shown.messages.removeAll(kReadOnlyMessage);
  if (shown.empty()) return;
  platform::message(this, shown.text(), true);
}

void MainWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // The first showing is the first activation, whether or not the window system reports the
  // window active (a bare X server without a window manager may not).
  if (!returns_.activatedOnce()) activate();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // A tax rate put in without a key (pasted from the context menu) is saved as leaving the
  // field would.
  if (rateEditedUnsaved_ && !isReadOnly(book_)) Text5_KeyUp();
  // The automatic backup: at the end, when the book changed since the newest backup.
  if (entry::OtherWindows* windows = otherWindows()) windows->backupAtQuit(this, book_);
  QMainWindow::closeEvent(e);
}

void MainWindow::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // Coming back from another window of this program reloads the lists; coming back from
  // another application leaves the selector and grid as the user left them.
  if (e->type() == QEvent::ActivationChange && returns_.activationChanged(this)) activate();
}

void MainWindow::activate() {
  returns_.markActivated();
  // The account list is read once for both pickers.
  const ledger::AccountList accounts = ledger::AccountList::read(book_);
  loadAccounts(accounts);
  loadPartnerAccounts(accounts);

  {
    const QSignalBlocker block(Combo4);
    Combo4->clear();
    for (int d = 1; d <= 31; ++d) Combo4->addItem(twoDigits(d));
  }

  {
    const QSignalBlocker b1(Combo1), b5(Combo5);
    Combo1->clear();
    Combo5->clear();
    const auto names = entry::readCategoryNames(book_);
    if (!names) {
      platform::endProgram(this, QStringLiteral("menuna.datがありません"));
      return;
    }
    fillCategories(*names);
    Combo1->setCurrentIndex(-1);
  }

  if (const auto rate = entry::readTaxRate(book_)) {
    const QSignalBlocker block(Text5);
    Text5->setText(*rate);
  }
  MSFlexGrid1->setRow(0);
}

// The category picker gets every category; the grid's category editor all but the transfers.
void MainWindow::fillCategories(const QStringList& names) {
  Combo1->clear();
  Combo5->clear();
  for (int n = 1; n <= names.size(); ++n) {
    Combo1->addItem(names.at(n - 1));
    if (n != 15 && n != 16) Combo5->addItem(names.at(n - 1));
  }
}

void MainWindow::loadAccounts() { loadAccounts(ledger::AccountList::read(book_)); }

void MainWindow::loadAccounts(const ledger::AccountList& accounts) {
  const QSignalBlocker b2(Combo2), b3(List3);
  Combo2->clear();
  List3->clear();
  if (!accounts.ok) {
    platform::writeOnBackground(this, QStringLiteral("口座名.datがありません"));
    return;
  }
  Combo2->addItem(QStringLiteral("現金"));
  List3->addItem(QStringLiteral("現金"));
  for (const QString& n : accounts.names) {
    Combo2->addItem(n);
    List3->addItem(n);
  }
  selectAccount(0);
}

void MainWindow::loadPartnerAccounts() { loadPartnerAccounts(ledger::AccountList::read(book_)); }

void MainWindow::loadPartnerAccounts(const ledger::AccountList& accounts) {
  const QSignalBlocker block(combo3);
  combo3->clear();
  // Whole lines, blank ones included, so that a position is the account number.
  if (!accounts.ok) {
    platform::endProgram(this, QStringLiteral("口座名.datがありません"));
    return;
  }
  combo3->addItems(accounts.withCash());
  combo3->setCurrentIndex(-1);
}

void MainWindow::selectAccount(int position) {
  {
    const QSignalBlocker block(Combo2);
    Combo2->setCurrentIndex(position);
  }
  switchAccount();
}

void MainWindow::switchAccount() {
  Problems problems;
  const QString account = twoDigits(Combo2->currentIndex());
  // The balance file is read once for the switch and the grid's save of the balance after it.
  entry::BalanceFile file = startCash_ && startCash_->account == account ? std::move(*startCash_)
                                                                         : entry::readBalance(book_, account);
  startCash_.reset();
  const double v = entry::switchAccountBalance(book_, file, problems);
  zandaka->setText(plainForm(v));
  rebuildGrid(&file);
  reportProblems(problems);
}

void MainWindow::rebuildGrid() { rebuildGrid(nullptr); }

std::optional<YearMonth> MainWindow::shownMonth() const { return YearMonth::fromTexts(nen->text(), gatu->text()); }

void MainWindow::rebuildGrid(const entry::BalanceFile* knownBalance) {
  shownAccount = Combo2->currentIndex() < 0 ? QStringLiteral("-01") : twoDigits(Combo2->currentIndex());
  const std::optional<YearMonth> month = shownMonth();
  entry::MonthGrid grid;
  if (month)
    grid = entry::buildMonthGrid(book_, shownAccount, *month);
  else
    grid.rows = {entry::noDataRow()};  // the typed year and month name no month

  MSFlexGrid1->setUpdatesEnabled(false);
  MSFlexGrid1->setBody(std::move(grid.rows));
  MSFlexGrid1->setUpdatesEnabled(true);
  gridKind_ = grid.kind;

  if (grid.kind == entry::MonthGrid::Kind::Entries) zandaka->setText(plainForm(grid.balance));
  if (!isReadOnly(book_) && month && entry::shouldSaveBalance(grid, *month)) {
    Problems problems;
    entry::saveShownBalance(book_, shownAccount, zandaka->text(), problems, knownBalance);
    reportProblems(problems);
  }
  showBalanceCheck();
  tellYearWindow();
}

void MainWindow::showBalanceCheck() {
  const quint64 count = ledger::changeCount(book_);
  if (shownAccount == balanceCheckAccount_ && count == balanceCheckCount_) return;
  balanceCheckAccount_ = shownAccount;
  balanceCheckCount_ = count;
  const QList<ledger::BalanceComparison> wrong = ledger::disagreements(book_, shownAccount);
  lblBalanceCheck->setText(ledger::disagreementLine(wrong));
  QStringList all;
  for (const ledger::BalanceComparison& c : wrong) all << c.text();
  lblBalanceCheck->setToolTip(all.join(QLatin1Char('\n')));
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
  QMainWindow::mousePressEvent(e);
  backgroundClicked();
}

void MainWindow::backgroundClicked() {
  List3->hide();
  Combo5->hide();
  Text1->hide();
  Combo4->hide();
  Frame1->hide();
}

// Shows the settings window, modeless; a window already open is brought to the front.
void MainWindow::openOptions() {
  if (platform::raiseOpen<OptionsWindow>(this)) return;
  auto* w = new OptionsWindow(book_, this);
  markProgramWindow(w);
  w->show();
}

// Shows the analysis window for the month shown. A window already open is brought to the front
// and shows the month anew.
void MainWindow::openDisp() {
  const auto month = shownMonth();
  for (AnalysisWindow* open : findChildren<AnalysisWindow*>(Qt::FindDirectChildrenOnly)) {
    if (!open->isVisible()) continue;  // closed, waiting to be deleted
    open->showMonth(month);
    open->raise();
    open->activateWindow();
    open->Form_Activate();
    return;
  }
  auto* w = new AnalysisWindow(book_, this);
  w->showMonth(month);
  w->setAttribute(Qt::WA_DeleteOnClose);
  markProgramWindow(w);
  platform::placeBeside(w, this);
  w->show();
}

// Shows the year charts for the twelve months ending with the month shown, modeless beside this
// window; a window already open is brought to the front and shows that month anew.
void MainWindow::openYear() {
  const auto month = shownMonth();
  if (entry::OtherWindows* windows = otherWindows()) showBeside(windows->openYear(this, book_, month));
}

// The grid is rebuilt after every action on the book and every move of the date: an open year
// window is told, and draws anew when the action changed a file.
void MainWindow::tellYearWindow() {
  if (entry::OtherWindows* windows = entry::otherWindowsIfLoaded()) windows->tellYearWindows(this);
}

// Shows the recurring-entries window, modeless beside this one; after each run this window shows
// its account again. Without the files its pickers need, the user is told and nothing opens.
void MainWindow::openRecurring() {
  if (platform::raiseOpen<RecurringWindow>(this)) return;
  auto* w = new RecurringWindow(book_, this);
  if (!w->load()) {
    delete w;
    return;
  }
  markProgramWindow(w);
  connect(w, &RecurringWindow::monthRun, this, &MainWindow::switchAccount);
  platform::placeBeside(w, this);
  w->show();
}

// Shows the window that records and lists statement balances, for the shown account; what it
// records or removes shows at once beside the date.
void MainWindow::openReconcile() {
  if (platform::raiseOpen<ReconcileWindow>(this)) return;
  auto* w = new ReconcileWindow(book_, Combo2->currentIndex() < 0 ? ledger::kCashAccount : twoDigits(Combo2->currentIndex()), this);
  if (!w->load()) {
    delete w;
    return;
  }
  markProgramWindow(w);
  connect(w, &ReconcileWindow::changed, this, [this] {
    balanceCheckCount_ = ~quint64(0);
    showBalanceCheck();
    refreshUndoMenu();
  });
  platform::placeBeside(w, this);
  w->show();
}

// Shows the report window, modeless, beside the main window; a window already open is brought to
// the front.
void MainWindow::openReport() {
  if (entry::OtherWindows* windows = otherWindows()) showBeside(windows->openReport(this, book_));
}

// Shows the backup window, modeless, beside the main window; after a restore the lists and the
// grid are read again, as after an undo.
void MainWindow::openBackup() {
  entry::OtherWindows* windows = otherWindows();
  if (!windows) return;
  showBeside(windows->openBackup(this, book_, [this] {
    hideEditors();
    activate();
    refreshUndoMenu();
    tellImportWindow();
  }));
}

// The windows of entry/otherwindows.h, loaded when first wanted; a module that cannot be loaded
// is told to the user.
entry::OtherWindows* MainWindow::otherWindows() {
  QString problem;
  entry::OtherWindows* windows = entry::otherWindows(&problem);
  if (!windows) platform::message(this, problem, true);
  return windows;
}

// A window just made by one of the other windows' open functions, shown modeless beside this one
// (nullptr: nothing new to show).
void MainWindow::showBeside(QWidget* w) {
  if (!w) return;
  markProgramWindow(w);
  platform::placeBeside(w, this);
  w->show();
}

// Shows the help's contents page in the help window; a help file that cannot be read is
// reported and the built-in help is shown instead.
void MainWindow::openHelp() {
  if (platform::raiseOpen<HelpWindow>(this)) return;
  // Help stands apart from the book: coming back from it is not a return that reloads the lists.
  auto* w = new HelpWindow(book_, this);
  const QString problem = w->loadHelp();
  w->show();
  if (!problem.isEmpty()) platform::message(w, problem, true);
}

// Shows the version window, modal; the main window waits until it is closed.
void MainWindow::openAbout() {
  AboutWindow about(this);
  markProgramWindow(&about);
  about.exec();
}
