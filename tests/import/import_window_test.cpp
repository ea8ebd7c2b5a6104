// The statement import window: the main window's menu item, reading a statement (the file
// dialog, Enter in the path field, a file that cannot be read), the preview rows, changing a
// category, unticking a line, marking a transfer and 覚える through the grid, 取り込む and what it
// wrote, the main window showing the import and taking it back, the columns picked for a header
// that is not recognised, and a failed write.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "import/importwindow.h"
#include "import/import_logic.h"
#include "import/importview_logic.h"
#include "import/statementfiles.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "platform/flexgrid.h"

using namespace importing;
using stmtfiles::u;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QStringList& l, std::ostream* os) { *os << "[" << l.join(" | ").toStdString() << "]"; }

namespace {

// With QUILMO_SCREENSHOTS set to a folder (a run under Xvfb to look at the windows), the whole
// screen is saved there at the named step; otherwise nothing happens.
void screenshot(const char* step) {
  const QString dir = qEnvironmentVariable("QUILMO_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QTest::qWait(300);
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               QDir(dir).filePath(QString::fromLatin1(step) + QStringLiteral(".png"))});
}

// A bank statement as a bank's download page gives it (CP932): a line the book already holds,
// a line whose category is learned, a cash withdrawal, a line to leave out, the salary and a
// line with a day that does not exist.
const char* const kBankStatement =
    "日付,摘要,出金金額(円),入金金額(円),残高(円)\r\n"
    "2024/04/03,ﾃﾞﾝｷﾀﾞｲ,5400,,94600\r\n"
    "2024/04/20,ｽｰﾊﾟｰﾏﾙｴﾂ,3200,,91400\r\n"
    "2024/04/25,ATM,10000,,81400\r\n"
    "2024/05/02,ﾄﾞｳﾌﾞﾂｲﾝ,1500,,79900\r\n"
    "2024/05/10,ｷﾕｳﾖ,,\"250,000\",329900\r\n"
    "2024/02/30,ﾌﾒｲ,100,,329800\r\n";

// The state column of every row.
QStringList states(const QTableView* grid) {
  QStringList out;
  for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->model()->index(r, ColState).data().toString();
  return out;
}

// A column of every row.
QStringList column(const QTableView* grid, int c) {
  QStringList out;
  for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->model()->index(r, c).data().toString();
  return out;
}

// The next control of the focus chain that Tab stops at (hidden ones included).
QWidget* nextTabStop(QWidget* from) {
  for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus) return w;
  return nullptr;
}

// Every product of the main window's grid.
QStringList gridProducts(const MainWindow& main) {
  QStringList out;
  for (int r = 1; r < main.MSFlexGrid1->rows(); ++r) out << main.MSFlexGrid1->textMatrix(r, 1);
  return out;
}

class ImportWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();  // today 2024-05-15
    ASSERT_TRUE(outside_.isValid());
    writeLinesCrLf(ledger::kAccountListFile, {u("銀行"), u("カード")});
    writeLinesCrLf(ledger::kMenuFile, sixteenLineMenu());
    writeLinesCrLf("G002404.d20", {u("0401繰越,1,5000"), u("0420スーパーマルエツ,2, 1800")});
    writeLinesCrLf("G002405.d20", {u("0501繰越,1, 3200")});
    writeLinesCrLf("G012404.d20", {u("0401繰越,1,100000"), u("0403電気代,3, 5400")});
    writeLinesCrLf("G012405.d20", {u("0501繰越,1, 94600")});
    ledger::forgetListing(book);
  }

  // Writes a statement file outside the book and returns its path.
  QString statementFile(const QString& name, const QByteArray& bytes) {
    const QString p = QDir(outside_.path()).filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
  }

  // The main window shown, and the import window opened from its File menu.
  ImportWindow* openFrom(MainWindow& main) {
    main.show();
    main.activate();
    main.mnuImport->trigger();
    return main.findChild<ImportWindow*>();
  }

  // Picks a choice in the category or transfer cell of a row through the grid's picker, as a
  // double click, a choice in the list and Enter do.
  void pick(ImportWindow* w, int row, int col, const QString& value) {
    const QModelIndex cell = w->grdPreview->model()->index(row, col);
    w->grdPreview->setCurrentIndex(cell);
    w->grdPreview->edit(cell);
    auto* box = w->grdPreview->findChild<QComboBox*>(col == ColCategory ? "cboCategoryEditor" : "cboTransferEditor");
    ASSERT_NE(box, nullptr);
    const int at = box->findData(value);
    ASSERT_GE(at, 0) << value.toStdString();
    box->setCurrentIndex(at);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid takes the choice once the key is handled
  }

  // Space on a tick cell, as the keyboard ticks or unticks it.
  void toggle(ImportWindow* w, int row, int col) {
    w->grdPreview->setCurrentIndex(w->grdPreview->model()->index(row, col));
    QTest::keyClick(w->grdPreview, Qt::Key_Space);
  }

  QTemporaryDir outside_;
};

TEST_F(ImportWindowTest, TheFileMenuOpensOneImportWindowForTheShownAccount) {
  MainWindow main(book);
  main.show();
  main.activate();
  main.Combo2->setCurrentIndex(1);  // 銀行
  main.switchAccount();
  main.mnuImport->trigger();
  const QList<ImportWindow*> open = main.findChildren<ImportWindow*>();
  ASSERT_EQ(open.size(), 1);
  ImportWindow* w = open.first();
  QMenu* file = nullptr;
  for (QAction* a : main.menuBar()->actions())
    if (a->text() == u("ﾌｧｲﾙ(&F)")) file = a->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->actions().contains(main.mnuImport));
  EXPECT_EQ(main.mnuImport->text(), u("明細の取り込み(&I)..."));
  EXPECT_EQ(w->windowTitle(), u("明細の取り込み"));
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_TRUE(w->property("quilmoWindow").toBool());
  EXPECT_EQ(w->cboAccount->count(), 3);
  EXPECT_EQ(w->cboAccount->itemText(0), u("現金"));
  EXPECT_EQ(w->cboAccount->currentText(), u("銀行"));
  EXPECT_EQ(w->cmdBrowse->text(), u("参照..."));
  EXPECT_EQ(w->cmdImport->text(), u("取り込む"));
  EXPECT_FALSE(w->cmdImport->isEnabled());  // nothing read yet
  EXPECT_FALSE(w->fraColumns->isVisible());
  for (const char* name : {"txtFile", "cmdBrowse", "cmdRead", "cboAccount", "cboAmountSign", "cboOfxAccount", "spnYear", "fraColumns", "cboDateColumn",
                           "cboDescriptionColumn", "cboOutColumn", "cboInColumn", "cboAmountColumn", "cmdColumns",
                           "grdPreview", "lblSummary", "lblStatus", "cmdImport", "cmdClose"})
    EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  // Tab goes from the file to its buttons, the account, the amount sign, the year, the preview,
  // then 取り込む.
  EXPECT_EQ(nextTabStop(w->txtFile), w->cmdBrowse);
  EXPECT_EQ(nextTabStop(w->cmdBrowse), w->cmdRead);
  EXPECT_EQ(nextTabStop(w->cmdRead), w->cboAccount);
  EXPECT_EQ(nextTabStop(w->cboAccount), w->cboAmountSign);
  EXPECT_EQ(nextTabStop(w->cboAmountSign), w->cboOfxAccount);
  EXPECT_EQ(nextTabStop(w->cboOfxAccount), w->spnYear);
  QWidget* afterYear = nextTabStop(w->spnYear);
  if (afterYear && afterYear->parentWidget() == w->spnYear) afterYear = nextTabStop(afterYear);  // its own text field
  EXPECT_EQ(afterYear, w->cboDateColumn);
  EXPECT_EQ(nextTabStop(w->cmdColumns), w->grdPreview);
  EXPECT_EQ(nextTabStop(w->grdPreview), w->cmdImport);
  EXPECT_EQ(nextTabStop(w->cmdImport), w->cmdClose);
  main.mnuImport->trigger();  // a second time brings the open one to the front
  EXPECT_EQ(main.findChildren<ImportWindow*>().size(), 1);
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(ImportWindowTest, ReadsTheChosenFileOrEnterInThePathAndSaysWhatCannotBeRead) {
  const QString path = statementFile("bank.csv", stmtfiles::cp932(kBankStatement));
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->selectAccount("01");

  // The file dialog starts in the home folder and its choice is read at once; a cancel reads nothing.
  QStringList startedIn;
  w->chooseFile = [&](QWidget*, const QString& start) {
    startedIn << start;
    return QString();
  };
  w->cmdBrowse->click();
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 0);
  w->chooseFile = [&](QWidget*, const QString& start) {
    startedIn << start;
    return path;
  };
  w->cmdBrowse->click();
  EXPECT_EQ(startedIn, (QStringList{QDir::homePath(), QDir::homePath()}));
  EXPECT_EQ(w->txtFile->text(), QDir::toNativeSeparators(path));
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 6);
  EXPECT_EQ(messages, QStringList());

  // Enter in the path field reads the file it names; it never imports.
  w->txtFile->setText(QDir::toNativeSeparators(statementFile("other.csv", stmtfiles::cp932(
                                                   "日付,摘要,出金,入金\r\n2024/05/01,ﾊﾟﾝ,300,\r\n"))));
  w->txtFile->setFocus();
  QTest::keyClick(w->txtFile, Qt::Key_Return);
  EXPECT_EQ(column(w->grdPreview, ColDescription), QStringList{u("ﾊﾟﾝ")});
  EXPECT_EQ(states(w->grdPreview), QStringList{u("追加")});
  EXPECT_EQ(textOf("G012405.d20"), u("0501繰越,1, 94600\r\n"));
  // The next 参照 starts in the folder of the file named.
  w->cmdBrowse->click();
  EXPECT_EQ(startedIn.last(), QFileInfo(path).absolutePath());

  // A file that is not there, and an empty field: a message, and no preview.
  const QString missing = QDir(outside_.path()).filePath("none.csv");
  const statement::Statement none = statement::readStatementFile(missing);
  ASSERT_FALSE(none.ok);
  messages.clear();
  w->txtFile->setText(missing);
  w->cmdRead->click();
  EXPECT_EQ(messages, QStringList{none.error});
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 0);
  EXPECT_FALSE(w->cmdImport->isEnabled());
  messages.clear();
  w->txtFile->clear();
  w->cmdRead->click();
  EXPECT_EQ(messages, QStringList{u("取り込む明細ファイルを選んでください")});
}

TEST_F(ImportWindowTest, PreviewChangesImportThenTheMainWindowShowsItAndUndoTakesItBack) {
  const QString path = statementFile("bank.csv", stmtfiles::cp932(kBankStatement));
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->cboAccount->setCurrentIndex(1);  // 銀行
  w->cboAccount_Click();
  w->txtFile->setText(path);
  w->cmdRead->click();
  screenshot("import-1-preview");
  ASSERT_EQ(w->grdPreview->model()->rowCount(), 6);
  const QString refusal = w->plan().lines[5].reason;
  EXPECT_TRUE(refusal.contains(u("2024/02/30"))) << refusal.toStdString();
  EXPECT_EQ(states(w->grdPreview), (QStringList{u("既にあります"), u("追加"), u("追加"), u("追加"), u("追加"),
                                                u("取り込めません：") + refusal}));
  EXPECT_EQ(column(w->grdPreview, ColDate),
            (QStringList{"2024/04/03", "2024/04/20", "2024/04/25", "2024/05/02", "2024/05/10", ""}));
  EXPECT_EQ(column(w->grdPreview, ColProduct),
            (QStringList{u("デンキダイ"), u("スーパーマルエツ"), "ATM", u("ドウブツイン"), u("キユウヨ"), u("フメイ")}));
  EXPECT_EQ(column(w->grdPreview, ColCategory),
            (QStringList{u("支出Ｏ"), u("食費"), u("支出Ｏ"), u("支出Ｏ"), u("収入"), ""}));
  EXPECT_EQ(column(w->grdPreview, ColSource), (QStringList{u("既定"), u("学習"), u("既定"), u("既定"), u("既定"), ""}));
  EXPECT_EQ(w->lblSummary->text(), u("CSV（CP932）・6 行　取り込むと：") + summaryText(4, 1, 1));
  // The statement's balance column: the book would reach its last balance.
  EXPECT_EQ(w->lblBalance->text(), u("取り込むと、2024/05/10 の残高は明細と合っています（329,900 円）"));
  EXPECT_TRUE(w->cmdImport->isEnabled());
  // A refused row can be neither put in a category nor marked a transfer.
  const QAbstractItemModel* model = w->grdPreview->model();
  EXPECT_FALSE(model->index(5, ColCategory).flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(model->index(5, ColTransfer).flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(model->index(1, ColCategory).flags() & Qt::ItemIsEditable);
  // 覚える is offered once the user chose a category.
  EXPECT_FALSE(model->index(1, ColRemember).flags() & Qt::ItemIsUserCheckable);

  pick(w, 1, ColCategory, "4");  // スーパーマルエツ: 支出Ｅ instead of the learned 食費
  EXPECT_EQ(model->index(1, ColCategory).data().toString(), u("支出Ｅ"));
  EXPECT_EQ(model->index(1, ColSource).data().toString(), u("変更"));
  ASSERT_TRUE(model->index(1, ColRemember).flags() & Qt::ItemIsUserCheckable);
  toggle(w, 1, ColRemember);
  EXPECT_TRUE(w->plan().lines[1].remember);
  toggle(w, 3, ColTicked);  // ドウブツイン left out
  EXPECT_EQ(states(w->grdPreview)[3], u("取り込まない"));
  pick(w, 2, ColTransfer, "00");  // ATM: a withdrawal into cash
  EXPECT_EQ(model->index(2, ColTransfer).data().toString(), u("→ 現金"));
  EXPECT_EQ(w->plan().lines[2].transferPartner, std::optional<QString>("00"));
  EXPECT_EQ(w->lblSummary->text(), u("CSV（CP932）・6 行　取り込むと：") + summaryText(3, 2, 1));
  // Leaving a line out leaves the book short of the statement's balance, which the window says.
  const QString short1500 = u("2024/05/10 の残高が明細と 1,500 円違います（帳簿 331,400 円、明細 329,900 円）");
  EXPECT_EQ(w->lblBalance->text(), u("取り込むと、") + short1500);
  screenshot("import-2-changed");

  const QByteArray cashApril = bytesOf("G002404.d20"), cashMay = bytesOf("G002405.d20");
  const QByteArray bankApril = bytesOf("G012404.d20"), bankMay = bytesOf("G012405.d20");
  QStringList seen;
  QObject::connect(w, &ImportWindow::imported, [&](const QString& account, const QList<ledger::YearMonth>& months) {
    seen << account;
    for (const auto& m : months) seen << m.shown();
  });
  w->cmdImport->click();
  screenshot("import-3-imported");
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(seen, (QStringList{"01", "2024/04", "2024/05"}));
  EXPECT_EQ(bytesOf("G012404.d20"), crlf({u("0401繰越,1,100000"), u("0403電気代,3, 5400"),
                                          u("0420スーパーマルエツ,4, 3200"), u("0425ATM>現金,15, 10000")}));
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({u("0501繰越,1, 81400"), u("0510キユウヨ,1, 250000")}));
  EXPECT_EQ(bytesOf("G002404.d20"),
            crlf({u("0401繰越,1,5000"), u("0420スーパーマルエツ,2, 1800"), u("0425ATM<銀行,16, 10000")}));
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({u("0501繰越,1, 13200")}));
  EXPECT_EQ(bytesOf(kRulesFile), crlf({u("スーパーマルエツ,4")}));
  // The window says what was done, and the preview now finds every written line in the book.
  EXPECT_TRUE(w->lblStatus->text().contains(summaryText(3, 2, 1))) << w->lblStatus->text().toStdString();
  EXPECT_EQ(w->lblBalance->text(), u("いまの帳簿では、") + short1500);
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({u("01,2024/05/10,329900,明細")}));
  EXPECT_EQ(states(w->grdPreview), (QStringList{u("既にあります"), u("既にあります"), u("既にあります"),
                                                u("取り込まない"), u("既にあります"), u("取り込めません：") + refusal}));
  EXPECT_EQ(model->index(1, ColSource).data().toString(), u("変更"));
  EXPECT_FALSE(w->cmdImport->isEnabled());

  // The main window shows the bank in May, this month, where the salary went, and offers the undo.
  EXPECT_EQ(main.Combo2->currentText(), u("銀行"));
  EXPECT_EQ(main.nen->text(), "24");
  EXPECT_EQ(main.gatu->text(), "05");
  EXPECT_TRUE(gridProducts(main).contains(u("キユウヨ"))) << gridProducts(main).join(" ").toStdString();
  // It shows the statement's balance that the book does not reach, until the book is mended.
  EXPECT_EQ(main.lblBalanceCheck->toolTip(), short1500);
  EXPECT_EQ(main.lblBalanceCheck->text(), u("2024/05/10 の残高が明細と 1,500 円違います"));
  // The undo item names the import as soon as it is done, as it names an entry or a restore.
  QApplication::processEvents();
  EXPECT_EQ(main.mnuUndo->text(), u("元に戻す(&U): 明細の取り込み 銀行"));

  main.mnuUndo->trigger();
  screenshot("import-4-undone");
  EXPECT_EQ(bytesOf("G012404.d20"), bankApril);
  EXPECT_EQ(bytesOf("G012405.d20"), bankMay);
  EXPECT_EQ(bytesOf("G002404.d20"), cashApril);
  EXPECT_EQ(bytesOf("G002405.d20"), cashMay);
  EXPECT_FALSE(exists(kRulesFile));
  EXPECT_FALSE(exists(ledger::kStatementBalancesFile));
  EXPECT_FALSE(gridProducts(main).contains(u("キユウヨ")));
  EXPECT_EQ(main.lblBalanceCheck->text(), QString());
  // The open import window plans again: the lines are to be added again, the changes kept.
  EXPECT_EQ(states(w->grdPreview), (QStringList{u("既にあります"), u("追加"), u("追加"), u("取り込まない"), u("追加"),
                                                u("取り込めません：") + refusal}));
  EXPECT_EQ(model->index(1, ColCategory).data().toString(), u("支出Ｅ"));
  EXPECT_EQ(model->index(2, ColTransfer).data().toString(), u("→ 現金"));
  EXPECT_TRUE(w->cmdImport->isEnabled());
}

TEST_F(ImportWindowTest, AHeaderThatIsNotRecognisedLetsTheUserPickTheColumns) {
  const QString path = statementFile("odd.csv", QByteArray("年月日,お店,支出額,収入額,メモ\r\n"
                                                           "2024/04/03,パン屋,300,,\r\n"
                                                           "2024/04/05,返品,,120,\r\n"));
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->txtFile->setText(path);
  w->cmdRead->click();
  EXPECT_EQ(messages, QStringList());
  // The columns are found from the rows; the pickers show them and say so.
  EXPECT_TRUE(w->fraColumns->isVisible());
  EXPECT_EQ(w->lblColumns->text(), u("列を明細の行から選びました：日付 1列目（年月日）、摘要 2列目（お店）、出金 3列目（支出額）、"
                                     "入金 4列目（収入額）。違うときは列を選び直してください。"));
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 2);
  EXPECT_EQ(w->cboDateColumn->currentIndex(), 1);
  EXPECT_EQ(w->cboOutColumn->currentIndex(), 3);
  EXPECT_EQ(w->cboInColumn->currentIndex(), 4);
  ASSERT_EQ(w->cboDateColumn->count(), 6);
  EXPECT_EQ(w->cboDateColumn->itemText(1), u("1列目：年月日"));
  EXPECT_EQ(w->cboAmountColumn->itemText(5), u("5列目：メモ"));

  // Picks that make no statement are named; nothing is read.
  w->cboDateColumn->setCurrentIndex(0);
  w->cboInColumn->setCurrentIndex(0);
  // Picks that make no statement are named; nothing is read.
  w->cboDescriptionColumn->setCurrentIndex(2);
  w->cboOutColumn->setCurrentIndex(3);
  w->cmdColumns->click();
  EXPECT_EQ(messages, QStringList{u("日付の列を選んでください")});

  w->cboDateColumn->setCurrentIndex(1);
  w->cboInColumn->setCurrentIndex(4);
  w->cmdColumns->click();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(column(w->grdPreview, ColDescription), (QStringList{u("パン屋"), u("返品")}));
  EXPECT_EQ(column(w->grdPreview, ColOut), (QStringList{"300", ""}));
  EXPECT_EQ(column(w->grdPreview, ColIn), (QStringList{"", "120"}));
  EXPECT_EQ(states(w->grdPreview), (QStringList{u("追加"), u("追加")}));
  // The pickers stay, showing the columns read, so that a wrong pick can be put right.
  EXPECT_TRUE(w->fraColumns->isVisible());
  EXPECT_EQ(w->cboDateColumn->currentIndex(), 1);
  EXPECT_EQ(w->cboInColumn->currentIndex(), 4);
  // Another account plans the lines again with the same columns.
  w->selectAccount("02");
  EXPECT_EQ(w->plan().account, "02");
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 2);
  // A file with a header that is recognised hides them.
  w->txtFile->setText(statementFile("bank.csv", stmtfiles::cp932(kBankStatement)));
  w->cmdRead->click();
  EXPECT_FALSE(w->fraColumns->isVisible());
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 6);
}

TEST_F(ImportWindowTest, TheAmountSignCanBeTurnedRoundAndAnOfxAccountChosen) {
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  // One column for money both ways: by its name, negative is money out.
  w->txtFile->setText(statementFile("signed.csv", stmtfiles::utf8("日付,摘要,金額\n2024/04/03,パン屋,-300\n2024/04/05,返品,120\n")));
  w->cmdRead->click();
  EXPECT_EQ(column(w->grdPreview, ColOut), (QStringList{"300", ""}));
  EXPECT_EQ(column(w->grdPreview, ColIn), (QStringList{"", "120"}));
  // Turned round: positive is a payment, negative money back.
  w->cboAmountSign->setCurrentIndex(1);
  emit w->cboAmountSign->activated(1);
  EXPECT_EQ(column(w->grdPreview, ColOut), (QStringList{"", "120"}));
  EXPECT_EQ(column(w->grdPreview, ColIn), (QStringList{"300", ""}));
  w->cboAmountSign->setCurrentIndex(0);
  emit w->cboAmountSign->activated(0);

  // An OFX file of two accounts: nothing is read until one is chosen.
  const auto statementOf = [](const char* id, const char* amount, const char* name) {
    return QStringLiteral("<STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>JPY"
                          "<BANKACCTFROM><BANKID>0001<BRANCHID>001<ACCTID>%1<ACCTTYPE>CHECKING</BANKACCTFROM>"
                          "<BANKTRANLIST><DTSTART>20240401<DTEND>20240430\r\n"
                          "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20240407<TRNAMT>%2<FITID>1<NAME>%3</STMTTRN>\r\n"
                          "</BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20240430</LEDGERBAL></STMTRS></STMTTRNRS>\r\n")
        .arg(QString::fromUtf8(id), QString::fromUtf8(amount), QString::fromUtf8(name));
  };
  const QString text = QStringLiteral("OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:UTF-8\r\n"
                                      "CHARSET:CSUNICODE\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>"
                                      "<BANKMSGSRSV1>\r\n") +
                       statementOf("1111", "-300", "パン") + statementOf("2222", "-900", "コメ") +
                       QStringLiteral("</BANKMSGSRSV1></OFX>\r\n");
  w->txtFile->setText(statementFile("two.ofx", text.toUtf8()));
  w->cmdRead->click();
  EXPECT_EQ(messages, QStringList());
  EXPECT_TRUE(w->cboOfxAccount->isVisible());
  EXPECT_EQ(w->cboOfxAccount->count(), 2);
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 0);
  EXPECT_FALSE(w->cmdImport->isEnabled());
  EXPECT_TRUE(w->lblSummary->text().contains(u("1111、2222"))) << w->lblSummary->text().toStdString();
  w->cboOfxAccount->setCurrentIndex(1);
  emit w->cboOfxAccount->activated(1);
  EXPECT_EQ(column(w->grdPreview, ColDescription), (QStringList{u("コメ")}));
  EXPECT_EQ(column(w->grdPreview, ColOut), (QStringList{"900"}));
  // Another file takes the choice away.
  w->txtFile->setText(statementFile("signed.csv", stmtfiles::utf8("日付,摘要,金額\n2024/04/03,パン屋,-300\n")));
  w->cmdRead->click();
  EXPECT_FALSE(w->cboOfxAccount->isVisible());
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 1);
}

TEST_F(ImportWindowTest, ColumnsAndASignPickedAreKeptWhenImportedAndUsedForTheSameHeaderNextTime) {
  const QByteArray header = stmtfiles::cp932("年月日,お店,メモ,金額\r\n");
  const QString first = statementFile("odd.csv", header + stmtfiles::cp932("2024/04/03,パン屋,朝食,300\r\n"
                                                                           "2024/04/05,返品,戻し,-120\r\n"));
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->selectAccount("01");
  w->txtFile->setText(first);
  w->cmdRead->click();
  EXPECT_EQ(column(w->grdPreview, ColDescription), (QStringList{u("パン屋"), u("返品")}));
  // The description from メモ, and positive is money in.
  w->cboDescriptionColumn->setCurrentIndex(3);
  w->cmdColumns->click();
  w->cboAmountSign->setCurrentIndex(2);
  emit w->cboAmountSign->activated(2);
  EXPECT_EQ(column(w->grdPreview, ColDescription), (QStringList{u("朝食"), u("戻し")}));
  EXPECT_EQ(column(w->grdPreview, ColIn), (QStringList{"300", ""}));
  // The preview keeps nothing.
  EXPECT_FALSE(exists(kLayoutsFile));

  w->cmdImport->click();
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(bytesOf(kLayoutsFile), crlf({u("1\t3\t\t\t4\tin\t年月日\tお店\tメモ\t金額")}));
  EXPECT_EQ(bytesOf("G012404.d20"),
            crlf({u("0401繰越,1,100000"), u("0403電気代,3, 5400"), u("0403朝食,1, 300"), u("0405戻し,14, 120")}));

  // Another statement with that header: read with the kept columns and sign, which the pickers
  // and the sign show, and the window says so.
  const QString next = statementFile("next.csv", header + stmtfiles::cp932("2024/05/07,パン屋,昼食,-800\r\n"));
  w->txtFile->setText(next);
  w->cmdRead->click();
  EXPECT_EQ(column(w->grdPreview, ColDescription), (QStringList{u("昼食")}));
  EXPECT_EQ(column(w->grdPreview, ColOut), (QStringList{"800"}));
  EXPECT_TRUE(w->fraColumns->isVisible());
  EXPECT_EQ(w->cboDescriptionColumn->currentIndex(), 3);
  EXPECT_EQ(w->cboAmountColumn->currentIndex(), 4);
  EXPECT_EQ(w->cboAmountSign->currentIndex(), 2);
  EXPECT_EQ(w->lblColumns->text(), u("前に指定した列で読みました。違うときは列を選び直してください。"));
  EXPECT_TRUE(w->lblSummary->text().contains(
      u("前に指定した列と金額の向きで読みました（日付 1列目（年月日）、摘要 3列目（メモ）、金額 4列目（金額）、正が入金）")))
      << w->lblSummary->text().toStdString();
  // A sign the user picks wins over the kept one.
  w->cboAmountSign->setCurrentIndex(1);
  emit w->cboAmountSign->activated(1);
  EXPECT_EQ(column(w->grdPreview, ColIn), (QStringList{"800"}));
  EXPECT_TRUE(w->lblSummary->text().contains(u("前に指定した列で読みました（日付 1列目（年月日）、摘要 3列目（メモ）、金額 4列目（金額））")))
      << w->lblSummary->text().toStdString();
  // Read anew, the file is read with the kept sign again; a file of another header after it is
  // read as it says: the kept sign does not stay behind.
  w->cmdRead->click();
  EXPECT_EQ(w->cboAmountSign->currentIndex(), 2);
  EXPECT_EQ(column(w->grdPreview, ColOut), (QStringList{"800"}));
  w->txtFile->setText(statementFile("signed.csv", stmtfiles::utf8("日付,摘要,金額\n2024/04/03,パン屋,-300\n")));
  w->cmdRead->click();
  EXPECT_EQ(w->cboAmountSign->currentIndex(), 0);
  EXPECT_EQ(column(w->grdPreview, ColOut), (QStringList{"300"}));

  // One 元に戻す takes back the import and the kept layout.
  main.mnuUndo->trigger();
  EXPECT_FALSE(exists(kLayoutsFile));
  EXPECT_EQ(bytesOf("G012404.d20"), crlf({u("0401繰越,1,100000"), u("0403電気代,3, 5400")}));
}

// A first statement of the card account, whose book has no balance brought into May: the lines
// agree and only the balance before them differs, which the window says with the amount.
TEST_F(ImportWindowTest, WhenOnlyTheBalanceBeforeTheStatementDiffersTheWindowSaysWhatItShouldBe) {
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->cboAccount->setCurrentIndex(2);  // カード
  w->cboAccount_Click();
  w->txtFile->setText(statementFile("first.csv", stmtfiles::cp932("日付,摘要,出金,入金,残高\r\n"
                                                                   "2024/05/04,ｽｰﾊﾟｰ,1000,,9000\r\n"
                                                                   "2024/05/06,ﾌﾘｺﾐ,,2000,11000\r\n")));
  w->cmdRead->click();
  const QString before = u("明細では 2024/05/04 より前の残高が 10,000 円です（帳簿は 0 円）。"
                           "取り込んだ行は合っていて、違うのはその前の残高です");
  EXPECT_EQ(w->lblBalance->text(),
            u("取り込むと、2024/05/06 の残高が明細と 10,000 円違います（帳簿 1,000 円、明細 11,000 円）\n") + before);
  w->cmdImport->click();
  screenshot("import-balance-before");
  EXPECT_EQ(w->lblBalance->text(),
            u("いまの帳簿では、2024/05/06 の残高が明細と 10,000 円違います（帳簿 1,000 円、明細 11,000 円）\n") + before);
}

TEST_F(ImportWindowTest, TheYearOfDatesWrittenWithoutOneCanBeNamed) {
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->spnYear, nullptr);
  EXPECT_FALSE(w->spnYear->isEnabled());
  // A card statement without years: the twelve months up to today (2024-05-15).
  const QString card = statementFile("card.csv", stmtfiles::cp932("利用日,利用店名,利用金額\r\n"
                                                                  "4月30日,パン屋,300\r\n"
                                                                  "12月24日,ケーキ屋,2000\r\n"));
  w->txtFile->setText(card);
  w->cmdRead->click();
  EXPECT_EQ(column(w->grdPreview, ColDate), (QStringList{"2024/04/30", "2023/12/24"}));
  EXPECT_TRUE(w->spnYear->isEnabled());
  EXPECT_EQ(w->spnYear->value(), w->spnYear->minimum());
  EXPECT_EQ(w->spnYear->text(), w->spnYear->specialValueText());

  w->spnYear->setValue(2022);  // as the arrows or Enter in the field give it
  EXPECT_EQ(column(w->grdPreview, ColDate), (QStringList{"2022/04/30", "2022/12/24"}));
  // Picked columns are read with the year too.
  w->cboDescriptionColumn->setCurrentIndex(2);
  w->cboAmountColumn->setCurrentIndex(3);
  w->cmdColumns->click();
  EXPECT_EQ(column(w->grdPreview, ColDate), (QStringList{"2022/04/30", "2022/12/24"}));
  w->spnYear->setValue(w->spnYear->minimum());
  EXPECT_EQ(column(w->grdPreview, ColDate), (QStringList{"2024/04/30", "2023/12/24"}));

  // Another file starts without a year; one whose dates have their years has no use for it.
  w->spnYear->setValue(2022);
  w->txtFile->setText(statementFile("bank.csv", stmtfiles::cp932(kBankStatement)));
  w->cmdRead->click();
  EXPECT_EQ(w->spnYear->value(), w->spnYear->minimum());
  EXPECT_FALSE(w->spnYear->isEnabled());
  EXPECT_EQ(column(w->grdPreview, ColDate).first(), "2024/04/03");
}

TEST_F(ImportWindowTest, AFailedWriteIsToldAndLeavesTheBookAsItWas) {
  const QString path = statementFile("bank.csv", stmtfiles::cp932(kBankStatement));
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->selectAccount("01");
  w->txtFile->setText(path);
  w->cmdRead->click();
  ASSERT_TRUE(w->cmdImport->isEnabled());
  const QByteArray bankApril = bytesOf("G012404.d20"), bankMay = bytesOf("G012405.d20");
  bool told = false;
  QObject::connect(w, &ImportWindow::imported, [&] { told = true; });
  ledger::setFaultHook([](ledger::WriteStep step, const QString& name) {
    return !(step == ledger::WriteStep::Rename && name.compare("G012405.d20", Qt::CaseInsensitive) == 0);
  });
  messages.clear();
  w->cmdImport->click();
  ledger::setFaultHook(nullptr);
  QTest::qWait(0);  // the main window's own word on the taken-back action
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.first().contains("G012405")) << messages.join("\n").toStdString();
  EXPECT_FALSE(told);
  EXPECT_EQ(bytesOf("G012404.d20"), bankApril);
  EXPECT_EQ(bytesOf("G012405.d20"), bankMay);
  EXPECT_EQ(w->lblStatus->text(), QString());
  EXPECT_EQ(states(w->grdPreview)[1], u("追加"));
  EXPECT_TRUE(w->cmdImport->isEnabled());
}

}  // namespace

namespace {

TEST_F(ImportWindowTest, AReadOnlyBookIsPreviewedButNotWritten) {
  const QString path = statementFile("bank.csv", stmtfiles::cp932(kBankStatement));
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->selectAccount("01");
  ledger::setReadOnly(book, true);
  w->txtFile->setText(path);
  w->cmdRead->click();
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 6);
  const QByteArray bankApril = bytesOf("G012404.d20");
  messages.clear();
  w->cmdImport->click();
  ledger::setReadOnly(book, false);
  EXPECT_EQ(messages, QStringList{ledger::kReadOnlyMessage});
  EXPECT_EQ(bytesOf("G012404.d20"), bankApril);
  EXPECT_EQ(w->lblStatus->text(), QString());
}

TEST_F(ImportWindowTest, AfterARestoreThatRemovesTheAccountThePreviewSaysSo) {
  const QString path = statementFile("bank.csv", stmtfiles::cp932(kBankStatement));
  MainWindow main(book);
  ImportWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->selectAccount("02");
  w->txtFile->setText(path);
  w->cmdRead->click();
  ASSERT_TRUE(w->plan().ok);
  {
    ledger::Operation op(book, QStringLiteral("口座の変更"));
    ASSERT_TRUE(ledger::writeBytes(book, ledger::kAccountListFile, crlf({u("銀行")})).ok);
  }
  w->bookChanged();
  // The account picked is gone: no other one is taken in its place.
  EXPECT_EQ(w->cboAccount->count(), 2);
  EXPECT_EQ(w->cboAccount->currentIndex(), -1);
  EXPECT_FALSE(w->plan().ok);
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 0);
  EXPECT_FALSE(w->cmdImport->isEnabled());
  EXPECT_EQ(w->lblSummary->text(),
            u("CSV（CP932）・6 行　選んでいた口座が口座一覧にありません。口座を選び直してください"));
  // Choosing one plans the statement for it.
  w->selectAccount("01");
  EXPECT_TRUE(w->plan().ok);
  EXPECT_EQ(w->grdPreview->model()->rowCount(), 6);
  EXPECT_TRUE(w->cmdImport->isEnabled());
}

}  // namespace
