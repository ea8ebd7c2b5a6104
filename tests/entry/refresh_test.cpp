// An open main window shows what another program (here the real command line, as a script or a
// timer would run it) wrote into the book, without the user asking: the new line, the balance,
// a new account; the row the user chose stays; and a row being edited is not disturbed until the
// edit ends.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "common/testsupport.h"
#include "ledger/clock.h"
#include "ledger/yearmonth.h"
#include "entry/bookwatch.h"
#include "entry/mainwindow.h"
#include "platform/flexgrid.h"

namespace {

class RefreshTest : public DataDirTest {
 protected:
  // The real day: the command line, another program, goes by the real clock.
  void SetUp() override {
    DataDirTest::SetUp();
    ledger::setToday(std::nullopt);
    const ledger::YearMonth m = ledger::YearMonth::thisMonth();
    today = QDate::currentDate().toString("yyyy-MM-dd");
    writeLinesCrLf("口座名.dat", {"銀行"});
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("Z00", {" 800 "});
    writeLinesCrLf("Z01", {" 0 "});
    writeLinesCrLf("G00" + m.yymm() + ".d20", {m.mm() + "01繰越,1,1000", m.mm() + "01パン,2, 200"});
    writeLinesCrLf("G01" + m.yymm() + ".d20", {m.mm() + "01繰越,1,0"});
  }
  void cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QUILMO_CLI_PATH), QStringList{"-d", book.folder()} + args);
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }
  QString today;
  // The window as the user left it: cash's month shown, its second row chosen.
  void open(MainWindow& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.MSFlexGrid1->rows(), 3);
    w.MSFlexGrid1->setRow(2);
  }
  static constexpr int kWait = 5000;
};

}  // namespace

TEST_F(RefreshTest, AnEntryFromTheCommandLineShowsInTheOpenWindow) {
  MainWindow w(book);
  open(w);
  cli({"add", "--account", "現金", "--date", today, "--category", "食費", "--product", "米", "--amount", "500"});
  // gtest's own checks: QTRY_* only return from the test on a failure, which passes it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.MSFlexGrid1->rows() == 4; }, kWait)) << w.MSFlexGrid1->rows();
  EXPECT_EQ(w.MSFlexGrid1->textMatrix(1, 1), "米");
  EXPECT_EQ(w.zandaka->text(), "300");
  // The rows changed: the chosen row no longer names the same line, so none stays chosen.
  EXPECT_EQ(w.MSFlexGrid1->row(), 0);
  EXPECT_EQ(messages, QStringList{});
}

TEST_F(RefreshTest, AChangeElsewhereKeepsTheChosenRowAndANewAccountJoinsTheLists) {
  MainWindow w(book);
  open(w);
  w.Combo1->setCurrentIndex(3);  // the user has begun an entry
  w.text4->setText("途中");
  cli({"add", "--account", "銀行", "--date", today, "--category", "1", "--product", "給与", "--amount", "9000"});
  writeLinesCrLf("口座名.dat", {"銀行", "カード"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Combo2->count() == 3; }, kWait)) << w.Combo2->count();
  EXPECT_EQ(w.Combo2->itemText(2), "カード");
  EXPECT_EQ(w.Combo2->currentIndex(), 0);
  EXPECT_EQ(w.MSFlexGrid1->rows(), 3);
  EXPECT_EQ(w.MSFlexGrid1->row(), 2);
  EXPECT_EQ(w.Combo1->currentIndex(), 3);
  EXPECT_EQ(w.text4->text(), "途中");
}

// A balance recorded by another program that the book does not reach shows beside the date, and
// goes when another program's entry mends the book.
TEST_F(RefreshTest, AKeptBalanceFromAnotherProgramShowsAndGoesWhenTheBookReachesIt) {
  MainWindow w(book);
  open(w);
  EXPECT_EQ(w.lblBalanceCheck->text(), "");
  // The book holds 800 in cash today; the paper says 300.
  QProcess p;
  p.start(QStringLiteral(QUILMO_CLI_PATH),
          QStringList{"-d", book.folder(), "reconcile", "--account", "現金", "--date", today, "--balance", "300"});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
  const QString wrong = QDate::currentDate().toString("yyyy/MM/dd") + " の残高が明細と 500 円違います";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.lblBalanceCheck->text() == wrong; }, kWait))
      << w.lblBalanceCheck->text().toStdString();
  cli({"add", "--account", "現金", "--date", today, "--category", "食費", "--product", "米", "--amount", "500"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.lblBalanceCheck->text().isEmpty(); }, kWait))
      << w.lblBalanceCheck->text().toStdString();
}

TEST_F(RefreshTest, ARowBeingEditedIsLeftUntilTheEditEnds) {
  MainWindow w(book);
  open(w);
  w.Text1->show();  // the grid's text editor over a cell, as a double click opens it
  cli({"add", "--account", "現金", "--date", today, "--category", "食費", "--product", "米", "--amount", "500"});
  QTest::qWait(entry::BookWatch::kSettle + 2 * entry::BookWatch::kRetry);
  EXPECT_EQ(w.MSFlexGrid1->rows(), 3);
  EXPECT_TRUE(w.Text1->isVisible());
  w.Text1->hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.MSFlexGrid1->rows() == 4; }, kWait)) << w.MSFlexGrid1->rows();
}

TEST_F(RefreshTest, TheStampMovesWithEveryReplacedFileAndOnlyThen) {
  const quint64 before = entry::folderStamp(book);
  EXPECT_EQ(entry::folderStamp(book), before);
  writeLinesCrLf(".Z00.quilmo-abc123", {"half"});  // a file being written is not the book's
  EXPECT_EQ(entry::folderStamp(book), before);
  writeLinesCrLf("Z00", {" 1000 "});  // the same bytes, a new file
  EXPECT_NE(entry::folderStamp(book), before);
}
