// The analysis window: its controls, activation, the list presses, the month buttons, the
// register button, a view that cannot be shown, the menu of the main window, and the bars as
// pixels of the drawing surface.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "analysis/analysiswindow.h"
#include "analysis/printers.h"
#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/accounts.h"
#include "ledger/yearmonth.h"
#include "platform/drawsurface.h"
#include "platform/flexgrid.h"

namespace {

// Texts of all the list's rows, from top to bottom.
QStringList itemsOf(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
  return items;
}

// Joins the first two columns of each grid row with a bar, so an empty row reads "|".
QStringList gridRows(const platform::FlexGrid* g) {
  QStringList rows;
  for (int r = 0; r < g->rows(); ++r) rows.append(g->textMatrix(r, 0) + QLatin1Char('|') + g->textMatrix(r, 1));
  return rows;
}

// Presses the mouse on a row of a list, as the user does.
void pressRow(QListWidget* list, int row) {
  // Press and release go to the viewport, at the centre of the row's rectangle, since a
  // QListWidget takes its mouse input there.
  const QRect r = list->visualItemRect(list->item(row));
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

class DispWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
  }
  void TearDown() override {
    // Clears any write fault hook a test installed, also when an ASSERT ended that test early.
    ledger::setFaultHook(nullptr);
    DataDirTest::TearDown();
  }
  // Spending budgets are 30000 for category 2 and 90000 for category 3, with 0 elsewhere: a total
  // of 120000. May's food is 100000 in cash plus 20000 in the bank. The 0512繰越品 line stays out of
  // the sums, as the expected 120000 shows. Balances are 259200 + 30000 = 289200, and June holds
  // its carry-over and 300 for bread.
  void writeBook() {
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金"), QStringLiteral("カード")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    QStringList budget;
    const int amounts[] = {300000, 30000, 90000};
    for (int i = 0; i < 16; ++i)
      budget.append(sixteenLineMenu()[i].section(QLatin1Char(','), 0, 0) + QLatin1Char(',') +
                    (i < 3 ? QString::number(amounts[i]) : QStringLiteral("0")));
    writeLinesCrLf(QStringLiteral("yosan.d20"), budget);
    writeLinesCrLf(QStringLiteral("G002405.d20"),
                   {QStringLiteral("0501繰越,1, 10000"), QStringLiteral("0503米,2, 100000"),
                    QStringLiteral("0505給料,1, 250000"), QStringLiteral("0512繰越品,2, 800")});
    writeLinesCrLf(QStringLiteral("G012405.d20"),
                   {QStringLiteral("0501繰越,1,50000"), QStringLiteral("0525スーパー,2, 20000")});
    writeLinesCrLf(QStringLiteral("G002406.d20"), {QStringLiteral("0601繰越,1, 259200"), QStringLiteral("0602パン,2, 300")});
    writeLinesCrLf(QStringLiteral("Z00"), {QStringLiteral(" 259200 ")});
    writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 30000 ")});
  }
};

TEST_F(DispWindowTest, ControlsAndTheirTexts) {
  writeBook();
  AnalysisWindow w(book);
  // The month is handed over before anything is shown; these texts are checked without show().
  w.showMonth(ledger::YearMonth::of(2024, 5));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("表示"));
  EXPECT_FALSE(w.isModal());
  // There are three tabs, and the third, 項目別表示, is current from the start.
  ASSERT_EQ(w.SSTab1->count(), 3);
  EXPECT_EQ(w.SSTab1->tabText(0), QStringLiteral("合計登録"));
  EXPECT_EQ(w.SSTab1->tabText(1), QStringLiteral("合計推移グラフ"));
  EXPECT_EQ(w.SSTab1->tabText(2), QStringLiteral("項目別表示"));
  EXPECT_EQ(w.SSTab1->currentIndex(), 2);
  // Each control is looked up by its object name, so these names are part of what the window
  // offers.
  for (const char* name : {"SSTab1", "Command2", "MSFlexGrid1", "Command1", "Label1", "zengrph", "List1", "Picture1",
                           "Label5", "Text1", "Command3", "Command4", "Label4", "Label3", "Label2", "List2"})
    EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_EQ(w.Command2->text(), QStringLiteral("閉じる"));
  EXPECT_EQ(w.Command1->text(), QStringLiteral("合計登録"));
  EXPECT_EQ(w.Label1->text(), QStringLiteral("登録された合計は推移グラフで表示されます"));
  EXPECT_EQ(w.Label5->text(), QStringLiteral("項目　　　予算　　　　決算"));
  EXPECT_EQ(w.Label4->text(), QStringLiteral("項目名をクリックすると内訳表示"));
  EXPECT_EQ(w.Label3->text(), QStringLiteral("項目番号："));
  EXPECT_EQ(w.Command3->text(), QStringLiteral("-"));
  EXPECT_EQ(w.Command4->text(), QStringLiteral("+"));
  // The drawing surfaces in 1/1440 inch: 4935 × 4335 and 7575 × 4935, 15 to a pixel.
  EXPECT_EQ(w.Picture1->size(), QSize(329, 289));
  // 4935 / 15 = 329 and 4335 / 15 = 289 for the bars, and 7575 × 4935 gives 505 × 329 for the
  // trend.
  EXPECT_EQ(w.zengrph->size(), QSize(505, 329));
  // The list and the bars share their top edge.
  EXPECT_EQ(w.List1->geometry().top(), w.Picture1->geometry().top());
}

TEST_F(DispWindowTest, ShowingFillsAllThreeTabsForTheMonthHandedOver) {
  writeBook();
  writeBytes(QStringLiteral("全合計.dat"), QByteArray("2024-04-30   \x5c 250000\r\n"));
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  EXPECT_EQ(w.month(), ledger::YearMonth::fromYymm(QStringLiteral("2405")));
  EXPECT_EQ(w.Text1->text(), QStringLiteral(" 24年05月"));
  // Income of 250000 leaves out the 10000 carry-over. Food is 100000 + 20000 = 120000 against a
  // budget of 30000.
  QStringList expected{QStringLiteral("収    300000  250000"), QStringLiteral("食     30000  120000"),
                       QStringLiteral("支出    90000       0")};
  for (int i = 4; i <= 14; ++i) expected.append(QStringLiteral("支出        0       0"));
  expected.append(QStringLiteral("支出計  120000  120000"));
  EXPECT_EQ(itemsOf(w.List1), expected);
  // A spending budget of 120000 gives k = 50, the same as in the budget view's worked scale.
  EXPECT_EQ(w.barScale().k, 50);
  // Before any press, the breakdown is hidden and no row number is shown.
  EXPECT_FALSE(w.List2->isVisible());
  EXPECT_EQ(w.Label2->text(), QString());
  // The grid has a header row, an empty row, one row per balance file, and the total 259200 +
  // 30000 = 289200.
  EXPECT_EQ(gridRows(w.MSFlexGrid1), (QStringList{QStringLiteral("口座名|残高"), QStringLiteral("|"),
                                                  QStringLiteral("現金　　|259200 "), QStringLiteral("普通預金|30000 "),
                                                  QStringLiteral("合計 |289200")}));
  EXPECT_EQ(w.balanceTotal(), 289200);
  // The one register line is drawn at (960, 4200): a green circle around a black point.
  const QImage trend = w.zengrph->image();
  // At 15 units a pixel, (960, 4200) is pixel (64, 280). The circle's radius of 30 puts its edge 2
  // pixels to the right.
  EXPECT_EQ(trend.pixelColor(64, 280), QColor(0, 0, 0));
  EXPECT_EQ(trend.pixelColor(64 + 2, 280), QColor(0, 128, 0));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(w.Label6->text().isEmpty());
  EXPECT_TRUE(w.Label8->text().isEmpty());
}

TEST_F(DispWindowTest, ActivationShowsTheHandedOverMonthAgainAndEachAccountOnce) {
  writeBook();
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // Steps to June first, so the activation below has to come back.
  w.Command4_Click();
  EXPECT_EQ(w.month(), ledger::YearMonth::fromYymm(QStringLiteral("2406")));
  // Rewritten after showing, so the grid below proves that activation rereads the balance files:
  // 259200 + 40000 = 299200.
  writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 40000 ")});
  w.Form_Activate();
  // Activation returns to May, the month handed over, not to the June stepped to.
  EXPECT_EQ(w.month(), ledger::YearMonth::fromYymm(QStringLiteral("2405")));
  EXPECT_EQ(w.Text1->text(), QStringLiteral(" 24年05月"));
  EXPECT_EQ(gridRows(w.MSFlexGrid1), (QStringList{QStringLiteral("口座名|残高"), QStringLiteral("|"),
                                                  QStringLiteral("現金　　|259200 "), QStringLiteral("普通預金|40000 "),
                                                  QStringLiteral("合計 |299200")}));
  // Activation leaves the breakdown and the remembered row as they were.
  EXPECT_TRUE(w.List2->isVisible());
  EXPECT_EQ(w.SSTab1->currentIndex(), 2);
}

TEST_F(DispWindowTest, PressingRowsShowsAndHidesTheBreakdown) {
  writeBook();
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // Row 1 of the list is category 2, and Label2 shows the row number, 1.
  pressRow(w.List1, 1);
  EXPECT_EQ(w.Label2->text(), QStringLiteral("1"));
  EXPECT_TRUE(w.List2->isVisible());
  const QStringList food{QStringLiteral("[現金]"), QStringLiteral(" 0503米( 100000)"), QStringLiteral("[普通預金]"),
                         QStringLiteral(" 0525スーパー( 20000)")};
  EXPECT_EQ(itemsOf(w.List2), food);
  pressRow(w.List1, 1);  // rebuilt, not appended
  EXPECT_EQ(itemsOf(w.List2), food);
  EXPECT_EQ(w.List1->currentRow(), 1);
  // An activation rebuilds the list with no current row, also once the list has the focus;
  // the breakdown stays as it was.
  w.Form_Activate();
  // Focus arriving in the rebuilt list leaves it without a current row.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(w.List1, &focusIn);
  EXPECT_EQ(w.List1->currentRow(), -1);
  EXPECT_EQ(itemsOf(w.List2), food);
  // A press on any breakdown row hides the breakdown.
  pressRow(w.List2, 0);
  EXPECT_FALSE(w.List2->isVisible());
  pressRow(w.List1, 14);  // "支出計" asks for category 15: an empty list, shown
  // Label2 shows the row, 14, while the breakdown asked for is category 15.
  EXPECT_EQ(w.Label2->text(), QStringLiteral("14"));
  EXPECT_TRUE(w.List2->isVisible());
  EXPECT_EQ(w.List2->count(), 0);
}

TEST_F(DispWindowTest, MonthButtonsStepAndShowTheRememberedCategory) {
  writeBook();
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // Before any row was pressed, the breakdown is that of income.
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(w.month(), ledger::YearMonth::fromYymm(QStringLiteral("2406")));
  EXPECT_EQ(w.Text1->text(), QStringLiteral(" 24年06月"));
  // June's income breakdown is shown even though it is empty.
  EXPECT_TRUE(w.List2->isVisible());
  EXPECT_EQ(w.List2->count(), 0);  // June has only its carry-over as income
  // June's food actual is only the 300 for bread.
  EXPECT_EQ(itemsOf(w.List1)[1], QStringLiteral("食     30000     300"));
  pressRow(w.List1, 1);
  // Stepping back keeps the last pressed row's category (2) and rebuilds its breakdown for May.
  QTest::mouseClick(w.Command3, Qt::LeftButton);
  EXPECT_EQ(w.month(), ledger::YearMonth::fromYymm(QStringLiteral("2405")));
  EXPECT_EQ(itemsOf(w.List2), (QStringList{QStringLiteral("[現金]"), QStringLiteral(" 0503米( 100000)"),
                                           QStringLiteral("[普通預金]"), QStringLiteral(" 0525スーパー( 20000)")}));

  // The activation brings the window to the month just handed over, December 1999.
  w.showMonth(ledger::YearMonth::of(1999, 12));
  w.Form_Activate();
  w.Command4_Click();
  // The two-digit year wraps: 9912 plus one month is 0001, and one month back from 0001 is 9912
  // again.
  EXPECT_EQ(w.month(), ledger::YearMonth::fromYymm(QStringLiteral("0001")));
  w.Command3_Click();
  EXPECT_EQ(w.month(), ledger::YearMonth::fromYymm(QStringLiteral("9912")));
}

TEST_F(DispWindowTest, AMainWindowMonthThatIsNotAMonthShowsOnlyBudgets) {
  writeBook();
  // The main window's month field holds "5": no month goes over.
  AnalysisWindow w(book);
  // A month text of one digit gives no month. The window shows budgets with actuals of 0 and does
  // not fail.
  w.showMonth(ledger::YearMonth::fromTexts("24", "5"));
  w.show();
  EXPECT_EQ(w.month(), std::nullopt);
  const QStringList rows = itemsOf(w.List1);
  ASSERT_EQ(rows.size(), 15);
  EXPECT_EQ(rows[1], QStringLiteral("食     30000       0"));
  EXPECT_EQ(rows[14], QStringLiteral("支出計  120000       0"));
  EXPECT_FALSE(w.failed());
}

TEST_F(DispWindowTest, AViewThatCannotBeShownClosesOnlyThisWindow) {
  struct Case {
    QString file;  // removed, or replaced by `lines`
    QStringList lines;
    QString message;
  };
  QStringList shortBudget;
  // Fourteen budget lines against a menu of sixteen.
  for (int i = 0; i < 14; ++i) shortBudget.append(QStringLiteral("x,1"));
  // A missing account list is reported in the same words as the breakdown's failure; a missing
  // menu or budget gets the err= 53 form.
  const Case cases[] = {
      {QStringLiteral("口座名.dat"), {}, QStringLiteral("口座名.datなし")},
      {QStringLiteral("menuna.dat"), {}, QStringLiteral("err= 53\nmenuna.dat がありません")},
      {QStringLiteral("yosan.d20"), {}, QStringLiteral("err= 53\nyosan.d20 がありません")},
      {QStringLiteral("yosan.d20"), shortBudget, QStringLiteral("yosan.d20とmenu.datの項目数がちがいます")},
  };
  for (const Case& c : cases) {
    writeBook();
    if (c.lines.isEmpty())
      QFile::remove(path(c.file));
    else
      writeLinesCrLf(c.file, c.lines);
    // Cleared so each case counts only its own messages.
    messages.clear();
    AnalysisWindow w(book);
    w.showMonth(ledger::YearMonth::of(2024, 5));
    w.show();
    // Pending events are handled before the window is checked as hidden.
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList{c.message}) << c.message.toStdString();
    EXPECT_TRUE(w.failed());
    EXPECT_FALSE(w.isVisible()) << c.message.toStdString();
    EXPECT_TRUE(endedWith.isEmpty());
    // Activating it again while it closes shows nothing more.
    w.Form_Activate();
    // Activating the failed window adds no second message.
    EXPECT_EQ(messages.size(), 1);
  }
}

TEST_F(DispWindowTest, UnreadableFilesAndAMissingBudgetAreSaidInTheWindow) {
  writeBook();
  QStringList budget;
  for (const QString& l : sixteenLineMenu()) budget.append(l.section(QLatin1Char(','), 0, 0) + QStringLiteral(",0"));
  // An all-zero budget, and below it a record of four fields in the bank's May file.
  writeLinesCrLf(QStringLiteral("yosan.d20"), budget);
  writeLinesCrLf(QStringLiteral("G012405.d20"),
                 {QStringLiteral("0501繰越,1,50000"), QStringLiteral("0520a,b,2, 5"), QStringLiteral("0525スーパー,2, 20000")});
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  EXPECT_FALSE(w.failed());
  // Both notices go to Label6, one per line: first the bar scale's notice, then the file's.
  EXPECT_EQ(w.Label6->text(),
            QStringLiteral("予算が設定されていません。棒は決算の最大額に合わせて表示しています\n"
                           "G012405.d20 の 2 行目が読めません（項目数が合いません）。その行から後は集計していません"));
  // Budget 0 and actual 100000: the cash food counts, but the bank's 20000 comes after the
  // unreadable line and is left out.
  EXPECT_EQ(itemsOf(w.List1)[1], QStringLiteral("食         0  100000"));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DispWindowTest, ALongRegisterIsSaidOnceInTheWindow) {
  writeBook();
  QByteArray reg;
  // 120 monthly lines from January 2010, with amounts 1 to 120.
  for (int i = 0; i < 120; ++i)
    reg += QStringLiteral("%1-%2-01   \\ %3\r\n").arg(2010 + i / 12).arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i + 1).toLatin1();
  writeBytes(QStringLiteral("全合計.dat"), reg);
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // Activated again after showing, yet the notice appears once, not twice.
  w.Form_Activate();
  // 120 lines is more than 100, so Label8 asks for fewer lines and says the latest 100 are drawn.
  EXPECT_EQ(w.Label8->text(), QStringLiteral("全合計.datの行数をへらしてください（最近の100行を表示しています）"));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DispWindowTest, RegisteringTheTotal) {
  writeBook();
  setToday(2024, 5, 31);
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // 合計登録 writes the grid's total, 289200, with the fixed date, then closes the window.
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")), QByteArray("2024-05-31   \x5c 289200\r\n"));
  EXPECT_FALSE(w.isVisible());
}

// "合計登録" is one action of the journal: undo takes the line back out, redo puts it back.
TEST_F(DispWindowTest, ARegistrationCanBeUndoneAndRedone) {
  writeBook();
  setToday(2024, 5, 31);
  const QByteArray before("2024-04-30   \x5c 250000\r\n");
  writeBytes(QStringLiteral("全合計.dat"), before);
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  w.Command1_Click();
  // The new line is appended after April's.
  const QByteArray after = before + QByteArray("2024-05-31   \x5c 289200\r\n");
  ASSERT_EQ(bytesOf(QStringLiteral("全合計.dat")), after);
  // The registration left a named entry in the book's journal.
  EXPECT_FALSE(ledger::undoName(book).isEmpty());
  // Undo restores the bytes from before, and redo the bytes with the new line.
  ASSERT_TRUE(ledger::undoLast(book).ok);
  EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")), before);
  ASSERT_TRUE(ledger::redoNext(book).ok);
  EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")), after);
}

TEST_F(DispWindowTest, ATotalOfZeroRegistersNothingAndCloses) {
  writeBook();
  // -30000 in cash against 30000 in the bank makes a total of 0.
  writeLinesCrLf(QStringLiteral("Z00"), {QStringLiteral("-30000 ")});
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // A total of 0 writes nothing and shows no message, yet the window still closes.
  w.Command1_Click();
  EXPECT_FALSE(exists(QStringLiteral("全合計.dat")));
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DispWindowTest, AFailedRegistrationIsReportedAndTheWindowStays) {
  writeBook();
  const QByteArray before("2024-04-30   \x5c 250000\r\n");
  writeBytes(QStringLiteral("全合計.dat"), before);
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // Every write step except the rename goes ahead.
  ledger::setFaultHook([](ledger::WriteStep step, const QString&) { return step != ledger::WriteStep::Rename; });
  w.Command1_Click();
  // One message naming the file, one beep, the register unchanged, and the window still open.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("全合計.dat"))) << messages[0].toStdString();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(bytesOf(QStringLiteral("全合計.dat")), before);
  EXPECT_TRUE(w.isVisible());
}

TEST_F(DispWindowTest, CloseButton) {
  writeBook();
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  // Closing registers nothing.
  QTest::mouseClick(w.Command2, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(exists(QStringLiteral("全合計.dat")));
}

TEST_F(DispWindowTest, TheMainWindowsMenuOpensItForTheMonthShown) {
  writeBook();
  MainWindow main(book);
  main.activate();
  ASSERT_TRUE(main.mnuDisp->isEnabled());
  EXPECT_EQ(main.mnuDisp->text(), QStringLiteral("表示"));
  // The year and month fields decide the month the analysis window opens at.
  main.nen->setText(QStringLiteral("24"));
  main.gatu->setText(QStringLiteral("06"));
  main.mnuDisp->trigger();
  // The analysis window opens as a child of the main window, so it can be found among the main
  // window's children.
  const QList<AnalysisWindow*> open = main.findChildren<AnalysisWindow*>();
  ASSERT_EQ(open.size(), 1);
  AnalysisWindow* w = open.first();
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(w->month(), ledger::YearMonth::fromYymm(QStringLiteral("2406")));
  EXPECT_EQ(w->SSTab1->currentIndex(), 2);
  // A food actual of 300 shows that June's files were read.
  EXPECT_EQ(itemsOf(w->List1)[1], QStringLiteral("食     30000     300"));
  // Chosen again for another month: the open window shows that month.
  main.gatu->setText(QStringLiteral("05"));
  main.mnuDisp->trigger();
  // Choosing the menu again reuses the open window instead of opening another.
  EXPECT_EQ(main.findChildren<AnalysisWindow*>().size(), 1);
  EXPECT_EQ(w->month(), ledger::YearMonth::fromYymm(QStringLiteral("2405")));
  w->close();
}

TEST_F(DispWindowTest, TheBarsAsPixels) {
  // Spending budget total 120000 (k = 50): the 120000 spent on category 2 is a green bar 3000
  // long, its budget of 30000 a magenta outline 750 long; 15 units to a pixel.
  writeBook();
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  const QImage img = w.Picture1->image();
  const QColor green(0, 128, 0), magenta(128, 0, 128), cyan(0, 128, 128), red(128, 0, 0), white(255, 255, 255);
  // Category 2 stands in the band 230 to 470; its middle row is 350, pixel row 23.
  const int row = 350 / 15;
  QList<int> greenAt, magentaAt;
  // Every pixel on row 23 must be green, magenta or white.
  for (int x = 0; x < img.width(); ++x) {
    const QColor c = img.pixelColor(x, row);
    if (c == green) greenAt.append(x);
    else if (c == magenta) magentaAt.append(x);
    else EXPECT_EQ(c, white) << "x " << x;
  }
  // The outline's left edge is at pixel 0 and its right edge at 750 / 15 = 50.
  EXPECT_EQ(magentaAt, (QList<int>{0, 750 / 15}));
  ASSERT_FALSE(greenAt.isEmpty());
  EXPECT_EQ(greenAt.first(), 1);
  EXPECT_EQ(greenAt.last(), 3000 / 15);
  EXPECT_EQ(greenAt.size(), 3000 / 15 - 1);  // all between, save the outline's edge
  // The outline's top and bottom edges run along the band's edges up to 750.
  EXPECT_EQ(img.pixelColor(25, 230 / 15), magenta);
  // The bottom edge at 470 / 15 = 31; row 32 below lies inside category 3's band.
  EXPECT_EQ(img.pixelColor(25, 470 / 15), magenta);
  EXPECT_EQ(img.pixelColor(100, 470 / 15 + 1), white);
  // Category 3: budget 90000 is an outline 2250 long around no bar.
  EXPECT_EQ(img.pixelColor(2250 / 15, 590 / 15), magenta);
  // Category 3 has no actual, so x 100 inside its outline stays white.
  EXPECT_EQ(img.pixelColor(100, 590 / 15), white);
  // The total's band (3350 to 3590): cyan bar up to 3000 inside the red outline of 120000.
  const int totalRow = 3470 / 15;
  // Row 3470 / 15 = 231: the red outline's left edge is at 0, cyan fills the inside, and bar and
  // outline both end at 3000 / 15 = 200, since spending equals the budget.
  EXPECT_EQ(img.pixelColor(0, totalRow), red);
  EXPECT_EQ(img.pixelColor(100, totalRow), cyan);
  EXPECT_EQ(img.pixelColor(3000 / 15, totalRow), red);
  EXPECT_EQ(img.pixelColor(3000 / 15 + 1, totalRow), white);
  // Income gets no bars.
  for (int x = 0; x < img.width(); ++x) EXPECT_EQ(img.pixelColor(x, 110 / 15), white) << "x " << x;
  // What the widget shows is its backing image, also when it is painted again.
  EXPECT_EQ(w.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32), img);
}

TEST_F(DispWindowTest, SomethingDroppedOntoTheTabsDrawsTheTrendAgain) {
  writeBook();
  AnalysisWindow w(book);
  w.showMonth(ledger::YearMonth::of(2024, 5));
  w.show();
  const QColor green(0, 128, 0);
  // Before 全合計.dat exists, the circle's pixel at (66, 280) is not green.
  EXPECT_NE(w.zengrph->image().pixelColor(64 + 2, 280), green);  // no register yet
  writeBytes(QStringLiteral("全合計.dat"), QByteArray("2024-04-30   \x5c 250000\r\n"));
  QMimeData data;
  data.setText(QStringLiteral("x"));
  const QPoint at = w.SSTab1->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.SSTab1, &enter);
  // The tab widget accepts a drag carrying plain text.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.SSTab1, &drop);
  // After the drop the register is read again, and its point's circle appears at (66, 280).
  EXPECT_EQ(w.zengrph->image().pixelColor(64 + 2, 280), green);
}
