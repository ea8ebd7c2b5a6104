// The search window: the main window's menu item, a search through the controls, the double
// click and Enter that show the line in the main window, the refusals, the CSV file and Esc.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "entry/mainwindow.h"
#include "platform/flexgrid.h"
#include "search/searchwindow.h"
#include "search/searchbook.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QStringList& l, std::ostream* os) { *os << "[" << l.join(" | ").toStdString() << "]"; }

namespace {

// Every cell of the results grid, a row per text.
QStringList gridRows(const QTableWidget* g) {
  QStringList rows;
  for (int r = 0; r < g->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < g->columnCount(); ++c) cells.append(g->item(r, c) ? g->item(r, c)->text() : QString());
    rows.append(cells.join(' '));
  }
  return rows;
}

}  // namespace

class SearchWindowTest : public SearchBookTest {
 protected:
  // The main window shown, and its search window opened through the menu.
  SearchWindow* openFrom(MainWindow& main) {
    main.show();
    main.activate();
    main.mnuSearch->trigger();
    return main.findChild<SearchWindow*>();
  }
};

TEST_F(SearchWindowTest, TheEditMenuOpensOneSearchWindowBesideTheMainWindow) {
  MainWindow main(book);
  SearchWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  QMenu* edit = nullptr;
  for (QAction* a : main.menuBar()->actions())
    if (a->text() == "編集(&E)") edit = a->menu();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->actions().contains(main.mnuSearch));
  EXPECT_EQ(main.mnuSearch->text(), "検索(&F)...");
  EXPECT_EQ(main.mnuSearch->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(w->windowTitle(), "検索");
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_TRUE(w->property("quilmoWindow").toBool());
  main.mnuSearch->trigger();
  EXPECT_EQ(main.findChildren<SearchWindow*>().size(), 1);
  // The pickers: all, then cash and the accounts; all, then the menu's categories.
  EXPECT_EQ(w->cboAccount->count(), 3);
  EXPECT_EQ(w->cboAccount->itemText(0), "すべて");
  EXPECT_EQ(w->cboAccount->itemText(2), "銀行");
  EXPECT_EQ(w->cboCategory->count(), 17);
  EXPECT_EQ(w->cboCategory->itemText(2), "食費");
  // Esc closes it.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(SearchWindowTest, DoubleClickAndEnterShowTheLineInTheMainWindow) {
  MainWindow main(book);
  SearchWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->txtText->setText("ぱん");
  QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
  EXPECT_EQ(gridRows(w->grdResults), QStringList({"2023/12/05 現金 食費 ぱん屋 300", "2023/12/25 銀行 食費 ﾊﾟﾝ 120",
                                                  "2024/01/02 銀行 食費 パン 180", "2024/01/03 現金 食費 パン 250"}));
  EXPECT_EQ(w->lblSummary->text(), "4 件　合計 850");

  // A double click on the bank's line of December 2023: the main window shows the bank in
  // 23/12 with that line's row current (the last line of the file is row 1).
  const QRect cell = w->grdResults->visualItemRect(w->grdResults->item(1, 3));
  QTest::mouseClick(w->grdResults->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(w->grdResults->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(main.Combo2->currentText(), "銀行");
  EXPECT_EQ(main.nen->text(), "23");
  EXPECT_EQ(main.gatu->text(), "12");
  EXPECT_EQ(main.MSFlexGrid1->row(), 1);
  EXPECT_EQ(main.MSFlexGrid1->textMatrix(1, 1), "ﾊﾟﾝ");
  EXPECT_EQ(main.MSFlexGrid1->textMatrix(1, 0), "25");

  // Enter on cash's パン of January 2024: the 2nd of 4 lines is row 3.
  w->grdResults->setCurrentCell(3, 0);
  QTest::keyClick(w->grdResults, Qt::Key_Return);
  EXPECT_EQ(main.Combo2->currentText(), "現金");
  EXPECT_EQ(main.nen->text(), "24");
  EXPECT_EQ(main.gatu->text(), "01");
  EXPECT_EQ(main.MSFlexGrid1->row(), 3);
  EXPECT_EQ(main.MSFlexGrid1->textMatrix(3, 1), "パン");
  EXPECT_EQ(messages, QStringList());

  // A line changed since the search is not shown; the user is told to search again.
  writeLinesCrLf("G002401.d20", {"0101繰越,1,-2800", "0103パン,2, 260"});
  w->openRow(3);
  EXPECT_EQ(messages, QStringList{search::kLineMoved});
}

TEST_F(SearchWindowTest, FiltersAreReadFromTheControlsAndKeptForTheNextSearch) {
  MainWindow main(book);
  SearchWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->txtFrom->setText("2024/01");
  w->cboAccount->setCurrentIndex(2);   // 銀行
  w->cboCategory->setCurrentIndex(2);  // 食費
  w->txtMax->setText("500");
  w->cmdSearch_Click();
  EXPECT_EQ(gridRows(w->grdResults), QStringList{"2024/01/02 銀行 食費 パン 180"});
  // The pickers are read again (a return to the window) and keep their choices.
  w->fillPickers();
  EXPECT_EQ(w->cboAccount->currentText(), "銀行");
  EXPECT_EQ(w->cboCategory->currentText(), "食費");

  // A month or amount that cannot be read is named; the results stay.
  const struct {
    QLineEdit* box;
    QString text;
    QString message;
  } refusals[] = {
      {w->txtFrom, "2024/13", "期間の始めの「2024/13」は YYYY/MM の形の年月ではありません"},
      {w->txtTo, "来月", "期間の終わりの「来月」は YYYY/MM の形の年月ではありません"},
      {w->txtMin, "1,000", "金額の下限「1,000」は数ではありません"},
      {w->txtMax, "x", "金額の上限「x」は数ではありません"},
  };
  for (const auto& r : refusals) {
    const QString kept = r.box->text();
    r.box->setText(r.text);
    messages.clear();
    w->cmdSearch_Click();
    EXPECT_EQ(messages, QStringList{r.message});
    EXPECT_EQ(gridRows(w->grdResults), QStringList{"2024/01/02 銀行 食費 パン 180"});
    r.box->setText(kept);
  }
  w->txtFrom->setText("2024/01");
  w->txtTo->setText("2023/12");
  messages.clear();
  w->cmdSearch_Click();
  EXPECT_EQ(messages, QStringList{"開始月 2024/01 が終了月 2023/12 より後です"});
}

TEST_F(SearchWindowTest, CsvSaveWritesTheShownResults) {
  MainWindow main(book);
  SearchWindow* w = openFrom(main);
  ASSERT_NE(w, nullptr);
  w->txtText->setText("panda");
  w->cmdSearch_Click();
  ASSERT_TRUE(w->saveCsv(path("panda.csv")));
  EXPECT_EQ(bytesOf("panda.csv"), QByteArray("\xEF\xBB\xBF") + QString("date,account,category,product,amount\r\n"
                                                                       "2023-12-20,現金,支出Ｄ,PANDA文具,1500\r\n"
                                                                       "2024-01-03,銀行,支出Ｅ,ｐａｎｄａ,800\r\n")
                                                                   .toUtf8());
  // A data file of the book is never overwritten.
  const QByteArray menu = bytesOf("menuna.dat");
  EXPECT_FALSE(w->saveCsv(path("menuna.dat")));
  EXPECT_EQ(bytesOf("menuna.dat"), menu);
  EXPECT_EQ(messages.size(), 1);
}
