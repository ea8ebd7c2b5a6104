#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "entry/startup_logic.h"
#include "ledger/journal.h"
#include "platform/flexgrid.h"
#include "platform/messages.h"

class MainWindowTest : public DataDirTest {
 protected:
  void writeBook() {
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
    QStringList menu{"収入,給料"};
    for (int n = 2; n <= 14; ++n) menu.append(QStringLiteral("費目%1,a,b").arg(n));
    menu += QStringList{"振替出,振替", "振替入,振替"};
    writeLinesCrLf("menuna.dat", menu);
  }
  static QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out.append(box->itemText(i));
    return out;
  }
  static QStringList row(platform::FlexGrid* g, int r) {
    QStringList out;
    for (int c = 0; c < 6; ++c) out.append(g->textMatrix(r, c));
    return out;
  }
};

TEST_F(MainWindowTest, FirstStartSetsUpTheFilesAndShowsCash) {
  writeBook();
  MainWindow w(book);
  w.activate();
  EXPECT_EQ(w.windowTitle(), "QUILMO Ver 1.5 - " + book.name());
  EXPECT_EQ(w.nen->text(), "24");
  EXPECT_EQ(w.gatu->text(), "05");
  EXPECT_EQ(w.nichi->text(), "15");
  EXPECT_EQ(bytesOf("Z01"), crlf({" 0 "}));
  EXPECT_EQ(bytesOf("Z02"), crlf({" 0 "}));
  for (const char* name : {"G002405.D20", "G012405.D20", "G022405.D20"})
    EXPECT_EQ(bytesOf(name), crlf({"0501繰越,1,0"})) << name;
  // The set-up wrote cash's balance; showing the month, whose balance is the same, left it so.
  EXPECT_EQ(bytesOf("Z00"), crlf({" 0 "}));
  EXPECT_EQ(items(w.Combo2), (QStringList{"現金", "銀行", "カード"}));
  EXPECT_EQ(w.Combo2->currentIndex(), 0);
  EXPECT_EQ(w.MSFlexGrid1->rows(), 2);
  EXPECT_EQ(row(w.MSFlexGrid1, 0), (QStringList{"日", " 品目", " 支出", " 項目", " 収入", " 残高"}));
  EXPECT_EQ(row(w.MSFlexGrid1, 1), (QStringList{"01", "繰越", "", "1", "0", "0"}));
  EXPECT_EQ(w.zandaka->text(), "0");
  EXPECT_EQ(w.shownAccount, "00");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, AStartInAMonthThatExistsChangesNoFile) {
  writeBook();
  writeLinesCrLf("Z00", {" 802 "});
  writeLinesCrLf("Z01", {" 0 "});
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000", "0503パン,3, 198"});
  setToday(2024, 6, 3);  // shown month is June: no file, nothing written
  {
    MainWindow w(book);
    w.activate();
  }
  // The start in June made June's files; May is untouched.
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,1000", "0503パン,3, 198"}));
  EXPECT_EQ(bytesOf("G002406.D20"), crlf({"0601繰越,1,802"}));
  EXPECT_EQ(bytesOf("G012406.D20"), crlf({"0601繰越,1,0"}));
  const QStringList before = fileNames();
  const QByteArray z00 = bytesOf("Z00");
  {
    MainWindow again(book);
    again.activate();
  }
  EXPECT_EQ(fileNames(), before);
  EXPECT_EQ(bytesOf("Z00"), z00);
}

TEST_F(MainWindowTest, ListsAreFilledOnceAtEveryActivation) {
  writeBook();
  MainWindow w(book);
  w.activate();
  w.activate();
  w.activate();
  QStringList days;
  for (int d = 1; d <= 31; ++d) days.append(QString::asprintf("%02d", d));
  EXPECT_EQ(items(w.Combo4), days);
  EXPECT_EQ(w.Combo1->count(), 16);
  EXPECT_EQ(w.Combo5->count(), 14);
  EXPECT_FALSE(items(w.Combo5).contains("振替出"));
  EXPECT_FALSE(items(w.Combo5).contains("振替入"));
  EXPECT_EQ(items(w.combo3), (QStringList{"現金", "銀行", "カード"}));
  EXPECT_EQ(w.List3->count(), 3);
}

TEST_F(MainWindowTest, ChoosingAnotherAccountShowsItsMonth) {
  writeBook();
  writeLinesCrLf("Z00", {" 0 "});
  writeLinesCrLf("Z01", {" 700 "});
  writeLinesCrLf("G002405.d20", {"0501繰越,1,0"});
  writeLinesCrLf("G012405.D20", {"0501繰越,1,1000", "0503パン,3, 198", "0504本,3, 102"});
  MainWindow w(book);
  w.activate();
  w.Combo2->setCurrentIndex(1);
  emit w.Combo2->activated(1);
  EXPECT_EQ(w.shownAccount, "01");
  EXPECT_EQ(w.MSFlexGrid1->rows(), 4);
  EXPECT_EQ(row(w.MSFlexGrid1, 1), (QStringList{"04", "本", "102", "3", "", "700"}));
  EXPECT_EQ(row(w.MSFlexGrid1, 3), (QStringList{"01", "繰越", "", "1", "1000", "1000"}));
  EXPECT_EQ(w.zandaka->text(), "700");
  EXPECT_EQ(bytesOf("Z01"), crlf({" 700 "}));  // it already held the balance shown

  // An account whose balance file is missing gets one holding 0.
  w.Combo2->setCurrentIndex(2);
  emit w.Combo2->activated(2);
  EXPECT_EQ(bytesOf("Z02"), crlf({" 0 "}));
  EXPECT_EQ(row(w.MSFlexGrid1, 1), (QStringList{"dataなし", " ", "", "", "", ""}));
}

TEST_F(MainWindowTest, AMonthWithoutReadableEntriesDoesNotWriteTheBalanceFile) {
  writeBook();
  writeLinesCrLf("Z00", {" 0 "});
  writeLinesCrLf("Z01", {" 123 "});
  writeLinesCrLf("G002405.d20", {"0501繰越,1,0"});
  writeLinesCrLf("G012404.d20", {"0401繰越,1,999"});
  writeLinesCrLf("G012405.d20", {"0501繰越,1,123", "0502パン,ケーキ,3, 5"});
  MainWindow w(book);
  w.activate();
  // Show April (balance box 999), then switch to May whose file has an unreadable line.
  w.Combo2->setCurrentIndex(1);
  w.gatu->setText("04");
  w.rebuildGrid();
  EXPECT_EQ(w.zandaka->text(), "999");
  w.gatu->setText("05");
  w.rebuildGrid();
  EXPECT_EQ(w.gridKind(), entry::MonthGrid::Kind::Partial);
  EXPECT_EQ(w.MSFlexGrid1->textMatrix(1, 0), "読込ｴﾗｰ");
  EXPECT_EQ(row(w.MSFlexGrid1, 2), (QStringList{"01", "繰越", "", "1", "123", "123"}));
  EXPECT_EQ(bytesOf("Z01"), crlf({" 123 "}));  // not overwritten with April's 999
}

TEST_F(MainWindowTest, MissingAccountListEndsTheProgramWithAMessage) {
  writeLinesCrLf("menuna.dat", {"収入,給料"});
  MainWindow w(book);
  w.activate();
  EXPECT_EQ(endedWith, QStringList{"口座名.datがありません"});
  EXPECT_EQ(platform::backgroundText(&w), "口座名.datがありません");
  EXPECT_FALSE(exists("Z00"));  // no account list: no first-run files
}

TEST_F(MainWindowTest, MenuWithoutCommaEndsTheProgramWithAMessage) {
  writeLinesCrLf("口座名.dat", {"銀行"});
  writeLinesCrLf("menuna.dat", {"収入,給料", "食費"});
  MainWindow w(book);
  w.activate();
  EXPECT_EQ(endedWith, QStringList{"menuna.datがありません"});
}

TEST_F(MainWindowTest, BackgroundClickHidesEditorsAndPanels) {
  writeBook();
  MainWindow w(book);
  w.show();
  w.List3->show();
  w.Frame1->show();
  w.Combo4->show();
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() - 5, w.height() - 5));
  EXPECT_FALSE(w.List3->isVisible());
  EXPECT_FALSE(w.Frame1->isVisible());
  EXPECT_FALSE(w.Combo4->isVisible());
}

TEST_F(MainWindowTest, ComingBackFromAProgramWindowReloadsButNotFromElsewhere) {
  writeBook();
  MainWindow w(book);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.Combo2->setCurrentIndex(1);
  emit w.Combo2->activated(1);
  ASSERT_EQ(w.shownAccount, "01");

  // Another window that is not one of the program's windows (as another application would be):
  // coming back leaves the account as the user chose it.
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(w.Combo2->currentIndex(), 1);
  EXPECT_EQ(w.shownAccount, "01");

  // One of the program's windows: coming back reloads the lists and shows cash.
  writeLinesCrLf("口座名.dat", {"銀行", "カード", "財布"});
  QWidget settings;
  MainWindow::markProgramWindow(&settings);
  settings.show();
  settings.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(w.Combo2->currentIndex(), 0);
  EXPECT_EQ(w.shownAccount, "00");
  EXPECT_EQ(w.Combo2->count(), 4);
}

// "帳簿を開く": the windows of the first book close, the other book is recovered and set up as at
// a start, the title names it, and the first book is left as it was.
TEST_F(MainWindowTest, OpeningAnotherBookClosesTheOldBooksWindowsAndSetsTheNewOneUp) {
  writeBook();
  QTemporaryDir otherDir;
  ASSERT_TRUE(otherDir.isValid());
  const ledger::Book other = ledger::Book::at(otherDir.path());
  {
    QFile accounts(other.filePath("口座名.dat"));
    ASSERT_TRUE(accounts.open(QIODevice::WriteOnly));
    accounts.write(crlf({"別の銀行"}));
  }
  {
    QFile menu(other.filePath("menuna.dat"));
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly));
    menu.write(bytesOf("menuna.dat"));
  }
  MainWindow w(book);
  w.show();
  w.mnuPrint->trigger();
  ASSERT_EQ(w.findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 1);
  const QStringList firstBookFiles = fileNames();

  ASSERT_TRUE(w.openBook(other.folder()));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.findChildren<QDialog*>(Qt::FindDirectChildrenOnly).isEmpty());
  EXPECT_TRUE(w.book() == other);
  EXPECT_EQ(w.windowTitle(), "QUILMO Ver 1.5 - " + other.name());
  EXPECT_EQ(items(w.Combo2), (QStringList{"現金", "別の銀行"}));
  // The first-run and new-month set-up ran in the other book, as one action of its own.
  QFile z01(other.filePath("Z01"));
  ASSERT_TRUE(z01.open(QIODevice::ReadOnly));
  EXPECT_EQ(z01.readAll(), crlf({" 0 "}));
  EXPECT_TRUE(QFile::exists(other.filePath("G012405.D20")));
  EXPECT_EQ(ledger::undoName(other), "起動時の準備");
  EXPECT_EQ(fileNames(), firstBookFiles);
  EXPECT_EQ(entry::recentBooks().value(0), other.folder());
  EXPECT_EQ(entry::recentBooks().value(1), book.folder());
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  // A folder that is not there is refused with its reason; the book shown stays.
  EXPECT_FALSE(w.openBook(path("nowhere")));
  EXPECT_TRUE(w.book() == other);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("フォルダーがありません")) << messages[0].toStdString();

  // "最近の帳簿" lists both books, newest first, once the file menu opens; choosing one opens it.
  auto* fileMenu = qobject_cast<QMenu*>(w.mnuRecentBooks->parentWidget());
  ASSERT_NE(fileMenu, nullptr);
  emit fileMenu->aboutToShow();
  QStringList recent;
  for (QAction* a : w.mnuRecentBooks->actions()) recent.append(a->text());
  EXPECT_EQ(recent, (QStringList{"&1 " + other.folder(), "&2 " + book.folder()}));
  EXPECT_TRUE(w.mnuRecentBooks->isEnabled());
  w.mnuRecentBooks->actions().at(1)->trigger();
  EXPECT_TRUE(w.book() == book);
}

// The list of recent books keeps the five opened last, newest first, each once, and leaves out
// folders that are gone.
TEST_F(MainWindowTest, TheRecentBooksAreTheLastFiveOpenedEachOnce) {
  QSettings().remove("recentBooks");
  QStringList folders;
  for (int i = 0; i < 7; ++i) {
    folders.append(path(QString("book%1").arg(i)));
    ASSERT_TRUE(QDir().mkpath(folders.last()));
    entry::rememberRecentBook(folders.last());
  }
  entry::rememberRecentBook(folders[4]);
  EXPECT_EQ(entry::recentBooks(), (QStringList{folders[4], folders[6], folders[5], folders[3], folders[2]}));
  ASSERT_TRUE(QDir(folders[6]).removeRecursively());
  EXPECT_EQ(entry::recentBooks(), (QStringList{folders[4], folders[5], folders[3], folders[2]}));
  QSettings().remove("recentBooks");
}
