// The main window's wiring of the grid editors, "削除" and "ソート".
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "platform/flexgrid.h"
#include "platform/messages.h"

// Fixture for the main window: a cash account 00 and one named account 01, and a menu whose line n
// is category n (1 income, 2 to 14 spending, 15 and 16 the two transfer directions). The May 24
// files are set so that cash's 500 transfer to the bank has a matching bank line, beside a second
// bank line of 1500.
class EditWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf("口座名.dat", {"銀行"});
    QStringList menu = {"収入,給料,"};
    // Categories 2 to 14 are filler spending lines, so the two transfer lines land at positions 15
    // and 16.
    for (int c = 2; c <= 14; ++c) menu.append(QStringLiteral("支出%1,").arg(c));
    menu.append("移動→先,振替");
    menu.append("移動←元,振替");
    writeLinesCrLf("menuna.dat", menu);
    writeLinesCrLf("Z00", {" 0 "});
    writeLinesCrLf("Z01", {" 0 "});
    writeLinesCrLf("G002405.D20", cash);
    writeLinesCrLf("G012405.D20", bank);
  }

  // Waits until the window is exposed, so that cell rectangles and mouse clicks use real geometry.
  std::unique_ptr<MainWindow> open() {
    auto w = std::make_unique<MainWindow>(book);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  // Presses the mouse on a grid cell as a user would.
  static void pressCell(MainWindow& w, int row, int col) {
    // cellRect is shifted by the viewport's offset, so the click lands at the cell's centre in
    // viewport coordinates.
    const QRect r = w.MSFlexGrid1->cellRect(row, col).translated(-w.MSFlexGrid1->viewport()->pos());
    QTest::mouseClick(w.MSFlexGrid1->viewport(), Qt::LeftButton, {}, r.center());
  }

  static QStringList rowOf(MainWindow& w, int row) {
    QStringList cells;
    // Six columns: day, product, spending, category, income and balance.
    for (int c = 0; c < 6; ++c) cells.append(w.MSFlexGrid1->textMatrix(row, c));
    return cells;
  }

  // Cash carries over 1000, spends 198 and moves 500 to the bank, so the パン row's balance is 1000
  // − 198 = 802.
  const QStringList cash = {"0501繰越,1,1000", "0503パン,3, 198", "0505振替>銀行,15, 500"};
  const QStringList bank = {"0501繰越,1,2000", "0505振替<現金,16, 500", "0505振替<現金,16, 1500"};
};

TEST_F(EditWindowTest, ClickOnAProductOpensTheTextEditorAndEnterWritesTheLine) {
  auto w = open();
  // A header plus three lines, newest first: row 1 is the transfer, row 2 パン and row 3 the
  // carry-over.
  ASSERT_EQ(w->MSFlexGrid1->rows(), 4);
  pressCell(*w, 2, 1);
  ASSERT_FALSE(w->Text1->isHidden());
  EXPECT_TRUE(w->Combo4->isHidden());
  EXPECT_TRUE(w->Combo5->isHidden());
  EXPECT_EQ(w->Text1->text(), "パン");
  // Label10 names the grid row now chosen.
  EXPECT_EQ(w->Label10->text(), "2行を");
  // The editor lies over the clicked cell.
  const QRect cell = w->MSFlexGrid1->cellRect(2, 1).translated(-w->MSFlexGrid1->viewport()->pos());
  // Same coordinate conversion as pressCell, so the editor's geometry can be compared with the
  // cell's centre.
  EXPECT_TRUE(w->Text1->geometry().contains(cell.center()));

  w->Text1->setText("食パン");
  QTest::keyClick(w->Text1, Qt::Key_Return);
  EXPECT_TRUE(w->Text1->isHidden());
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0503食パン,3,198", "0505振替>銀行,15, 500"}));
  // file.tmp keeps the month's content from before the write, as a one-step backup.
  EXPECT_EQ(bytesOf("file.tmp"), crlf(cash));
  // The rewritten amount "198" has lost its leading space, and the balance is still 1000 − 198 =
  // 802.
  EXPECT_EQ(rowOf(*w, 2), (QStringList{"03", "食パン", "198", "3", "", "802"}));
  // The selection stays on the edited cell after the grid is rebuilt.
  EXPECT_EQ(w->MSFlexGrid1->row(), 2);
  EXPECT_EQ(w->MSFlexGrid1->col(), 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(EditWindowTest, RefusedTextKeepsTheEditorOpenAndTheFileUnchanged) {
  auto w = open();
  // gridMouseDown and Text1Enter drive the handlers of a click and of Enter directly, with no
  // geometry involved.
  w->gridMouseDown(2, 1);
  w->Text1->setText("パン,ケーキ");
  w->Text1Enter();
  EXPECT_EQ(messages, QStringList{"品目に「,」（カンマ）は使えません"});
  // A refusal both shows its message and beeps once; nothing is written and no backup is made.
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(w->Text1->isHidden());
  EXPECT_EQ(bytesOf("G002405.D20"), crlf(cash));
  EXPECT_FALSE(exists("file.tmp"));
}

TEST_F(EditWindowTest, EscapeClosesTheEditorWithoutWriting) {
  auto w = open();
  pressCell(*w, 2, 2);
  ASSERT_FALSE(w->Text1->isHidden());
  w->Text1->setText("999");
  QTest::keyClick(w->Text1, Qt::Key_Escape);
  EXPECT_TRUE(w->Text1->isHidden());
  w->Text1Enter();  // a stray Enter on the closed editor writes nothing
  EXPECT_EQ(bytesOf("G002405.D20"), crlf(cash));
}

TEST_F(EditWindowTest, TransferRowsAndTheWrongAmountColumnOpenNothing) {
  auto w = open();
  pressCell(*w, 1, 1);  // the transfer line
  EXPECT_EQ(messages, QStringList{"口座間移動のあるデータは変更不可。削除は可。"});
  // Column 4 is income, which is empty for spending category 3, and column 5 is the computed
  // balance; neither opens an editor or adds a message.
  pressCell(*w, 2, 4);  // the income cell of a spending line
  pressCell(*w, 2, 5);  // the balance
  EXPECT_TRUE(w->Text1->isHidden());
  EXPECT_TRUE(w->Combo4->isHidden());
  EXPECT_TRUE(w->Combo5->isHidden());
  // Only the click on the transfer line produced a message.
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(bytesOf("G002405.D20"), crlf(cash));
}

TEST_F(EditWindowTest, DayAndCategoryPickersWriteTheLine) {
  auto w = open();
  pressCell(*w, 2, 0);
  ASSERT_FALSE(w->Combo4->isHidden());
  // One entry per day, 01 to 31, and the current entry is the row's own day.
  EXPECT_EQ(w->Combo4->count(), 31);
  EXPECT_EQ(w->Combo4->currentText(), "03");
  w->Combo4->setCurrentIndex(30);  // "31", offered in every month
  // setCurrentIndex alone does not emit activated, so the signal is sent by hand, as a user's pick
  // would send it.
  emit w->Combo4->activated(30);
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0531パン,3,198", "0505振替>銀行,15, 500"}));

  pressCell(*w, 2, 3);
  ASSERT_FALSE(w->Combo5->isHidden());
  // Fourteen entries match the fixture's fourteen non-transfer categories; the current index is
  // category − 1, so category 3 gives 2.
  EXPECT_EQ(w->Combo5->count(), 14);
  EXPECT_EQ(w->Combo5->currentIndex(), 2);
  w->Combo5->setCurrentIndex(0);  // income: the spending amount has to be entered again
  emit w->Combo5->activated(0);
  EXPECT_EQ(messages, QStringList{"収入を再入力してください。"});
  // The 198 is dropped because an income line takes its amount from the income column, and the
  // balance goes back to 1000.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0531パン,1,", "0505振替>銀行,15, 500"}));
  EXPECT_EQ(rowOf(*w, 2), (QStringList{"31", "パン", "", "1", "", "1000"}));
}

TEST_F(EditWindowTest, EditInAMonthAfterThisMonthIsRefused) {
  writeLinesCrLf("G002406.D20", {"0601繰越,1,0", "0602パン,3, 100"});
  auto w = open();
  // June lies after the fixture's current month; rebuildGrid shows June's file.
  w->gatu->setText("06");
  w->rebuildGrid();
  // Cleared so that only the edit's refusal is counted.
  messages.clear();
  beeps = 0;
  w->gridMouseDown(1, 2);
  w->Text1->setText("50");
  w->Text1Enter();
  EXPECT_EQ(messages, QStringList{"更新は、今月か前の月の分のみです"});
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(bytesOf("G002406.D20"), crlf({"0601繰越,1,0", "0602パン,3, 100"}));
  // The typed 50 is discarded, and row 1, the パン line, shows the file's 100 again.
  EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 2), "100");  // the grid shows the file again
}

TEST_F(EditWindowTest, AMonthWithoutDataRefusesEditsAndDeletions) {
  auto w = open();
  w->gatu->setText("04");
  w->rebuildGrid();
  // This fixture writes no April file for account 00, so row 1 holds the placeholder.
  ASSERT_EQ(w->MSFlexGrid1->textMatrix(1, 0), "dataなし");
  messages.clear();
  pressCell(*w, 1, 1);
  EXPECT_TRUE(w->Text1->isHidden());
  EXPECT_EQ(w->Label10->text(), "");
  QTest::mouseClick(w->Command4, Qt::LeftButton);
  const QString none = "この月にはデータがありません（変更・削除できる行がありません）";
  // One message comes from the cell click and one from Command4, the delete button; neither
  // creates the month file or a backup.
  EXPECT_EQ(messages, (QStringList{none, none}));
  EXPECT_FALSE(exists("G002404.D20"));
  EXPECT_FALSE(exists("file.tmp"));
}

TEST_F(EditWindowTest, DeletingATransferRemovesBothLinesAndASecondPressAsksForARow) {
  auto w = open();
  pressCell(*w, 1, 5);  // a click on any cell chooses the row
  // Clicking the balance cell still selects row 1, the transfer line.
  EXPECT_EQ(w->Label10->text(), "1行を");
  QTest::mouseClick(w->Command4, Qt::LeftButton);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0503パン,3, 198"}));
  // Only the bank line that matches the amount of 500 is removed; the 1500 line stays.
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,2000", "0505振替<現金,16, 1500"}));
  EXPECT_EQ(w->MSFlexGrid1->rows(), 3);
  EXPECT_EQ(w->zandaka->text(), "802");
  // After a deletion the selection moves to row 0 and Label10 is blank, so a second press has no
  // row to delete.
  EXPECT_EQ(w->MSFlexGrid1->row(), 0);
  EXPECT_EQ(w->Label10->text(), "");

  QTest::mouseClick(w->Command4, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList{"削除したい行を選択してください"});
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0503パン,3, 198"}));

  // The other account's grid shows its remaining lines.
  w->Combo2->setCurrentIndex(1);
  // switchAccount rebuilds the grid for the account now chosen in Combo2; index 1 is the bank.
  w->switchAccount();
  EXPECT_EQ(w->MSFlexGrid1->rows(), 3);
  // Bank balance: 2000 + 1500 = 3500.
  EXPECT_EQ(rowOf(*w, 1), (QStringList{"05", "振替<現金", "", "16", "1500", "3500"}));
  EXPECT_EQ(w->zandaka->text(), "3500");
}

TEST_F(EditWindowTest, SortRewritesTheShownMonthAndTooManyLinesKeepTheProgramRunning) {
  // The days are out of order: 20 comes before 10.
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0520b,3,1", "0510a,3,1"});
  auto w = open();
  QTest::mouseClick(w->Command3, Qt::LeftButton);
  // Lines are put in day order, with the carry-over kept first.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0510a,3,1", "0520b,3,1"}));
  // The grid lists the newest first, so row 1 shows day 20, b.
  EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "b");

  QStringList many;
  // 201 lines, one more than the 200 the sort accepts.
  for (int i = 0; i < 201; ++i) many.append("0502x,3,1");
  writeLinesCrLf("G002405.D20", many);
  QTest::mouseClick(w->Command3, Qt::LeftButton);
  // The overflow shows as background text with a beep; endedWith stays empty, the window stays up
  // and the file is left as it was written.
  EXPECT_EQ(platform::backgroundText(w.get()), "ﾃﾞｰﾀが200ｵｰﾊﾞｰ");
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(endedWith.isEmpty());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(bytesOf("G002405.D20"), crlf(many));
}

TEST_F(EditWindowTest, AnEditorLeftOpenWhileTheGridIsRebuiltWritesNoOtherLine) {
  const QStringList may = {"0501繰越,1,1000", "0503パン,3, 198", "0504米,3, 300"};
  writeLinesCrLf("G002405.D20", may);
  auto w = open();
  pressCell(*w, 2, 1);
  ASSERT_FALSE(w->Text1->isHidden());
  ASSERT_EQ(w->Text1->text(), "パン");
  w->Text1->setText("食パン");
  // Before Enter, a new entry of the same month is added (as the entry panel does): the rows
  // move down by one, and row 2 now shows the line of 米.
  QStringList after = may;
  after.append("0506卵,3, 100");
  writeLinesCrLf("G002405.D20", after);
  // The rebuild moves 米 into row 2 while Text1 still holds the edit meant for パン.
  w->rebuildGrid();
  ASSERT_EQ(w->MSFlexGrid1->textMatrix(2, 1), "米");
  QTest::keyClick(w->Text1, Qt::Key_Return);
  // The edit is dropped rather than written over 米's line.
  EXPECT_EQ(messages, QStringList{"表示が変わったため、この変更は取り消しました"});
  EXPECT_EQ(bytesOf("G002405.D20"), crlf(after));
  EXPECT_FALSE(exists("file.tmp"));
}
