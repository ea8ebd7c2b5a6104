// The receipt panel in the main window: the buttons, the list, the adjuster and the rate box
// wired to the receipt logic and the data files.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "platform/flexgrid.h"

namespace {

// Each test gets a shown MainWindow over a folder seeded with one extra account, a sixteen-item
// menu, balances of 10000 for account 00 and 0 for 01, and a May 2024 month file for each account
// holding only its carry-over line.
class ReceiptWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf("口座名.dat", {"銀行"});
    QStringList menu;
    // Every menu line ends with a comma; the startup tests show that the category list is refused
    // when a line has none.
    for (int n = 1; n <= 16; ++n) menu.append(QStringLiteral("項目%1,").arg(n));
    writeLinesCrLf("menuna.dat", menu);
    // The balance is written padded with spaces; a refused registration must leave exactly these
    // bytes in place.
    writeLinesCrLf("Z00", {" 10000 "});
    writeLinesCrLf("Z01", {" 0 "});
    writeLinesCrLf("G002405.d20", {"0501繰越,1,10000"});
    writeLinesCrLf("G012405.d20", {"0501繰越,1,0"});
    // The window is built only after the files exist, since it reads them when it is constructed
    // and shown.
    w = std::make_unique<MainWindow>(book);
    w->show();
    // A start that raised any message fails the test here, before any test body runs.
    ASSERT_EQ(messages, QStringList());
  }
  void TearDown() override {
    // The window goes before the base class's cleanup, so it holds nothing of the folder when that
    // cleanup runs.
    w.reset();
    DataDirTest::TearDown();
  }

  // Fills the entry fields as the category picker and the amount field leave them, and clicks
  // "レシートへ".
  void gather(const QString& category, const QString& product, const QString& amount) {
    w->Text3->setText(category);
    w->text4->setText(product);
    w->Text2->setText(amount);
    // Command2 takes the three fields as they stand; the amount's leading space matches what the
    // amount field leaves in it.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
  }
  void gatherThree() {
    // At the default 5% rate: 100 becomes 105, 2000 becomes 2100, and 303 × 1.05 = 318.15 is cut
    // to 318, so the three lines total 2523.
    gather("3", "パン", " 100");     // 105
    gather("2", "米", " 2000");      // 2100
    gather("12", "洗剤", " 303");    // 318.15 → 318
  }
  QStringList listLines() const {
    QStringList lines;
    for (int i = 0; i < w->List4->count(); ++i) lines.append(w->List4->item(i)->text());
    return lines;
  }
  void setDate(const QString& yy, const QString& mm, const QString& dd) {
    // The blockers keep the three date fields from emitting change signals while the test sets
    // them, and release them when the function returns.
    const QSignalBlocker b1(w->nen), b2(w->gatu), b3(w->nichi);
    w->nen->setText(yy);
    w->gatu->setText(mm);
    w->nichi->setText(dd);
  }
  // Reads the six columns of one grid row; the tests read data rows from row 1 on.
  QStringList gridRow(int r) const {
    QStringList cells;
    for (int c = 0; c < 6; ++c) cells.append(w->MSFlexGrid1->textMatrix(r, c));
    return cells;
  }

  std::unique_ptr<MainWindow> w;
};

TEST_F(ReceiptWindowTest, GathersAdjustsAndRegistersAReceipt) {
  EXPECT_FALSE(w->Frame1->isVisible());
  gatherThree();
  EXPECT_TRUE(w->Frame1->isVisible());
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 105", "2,米, 2100", "12,洗剤, 318"}));
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 2523円"));
  // The entry fields keep their contents.
  EXPECT_EQ(w->text4->text(), QStringLiteral("洗剤"));

  // Select the bread and take two yen off with the adjuster's down arrow, then add one back
  // with its up arrow.
  w->List4->setCurrentRow(0);
  // Selecting a row enables the adjuster and loads that row's amount as its value.
  EXPECT_TRUE(w->VScroll4->isEnabled());
  EXPECT_EQ(w->VScroll4->value(), 105);
  // Points 3 pixels below the top and 4 above the bottom land on the bar's two arrow buttons.
  const QPoint upArrow(w->VScroll4->width() / 2, 3);
  const QPoint downArrow(w->VScroll4->width() / 2, w->VScroll4->height() - 4);
  QTest::mouseClick(w->VScroll4, Qt::LeftButton, {}, downArrow);
  QTest::mouseClick(w->VScroll4, Qt::LeftButton, {}, downArrow);
  // Two clicks on the down arrow take 105 to 103 in the bar and in the line, and the total falls
  // by 2 to 2521.
  EXPECT_EQ(w->VScroll4->value(), 103);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 103", "2,米, 2100", "12,洗剤, 318"}));
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 2521円"));
  QTest::mouseClick(w->VScroll4, Qt::LeftButton, {}, upArrow);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 104", "2,米, 2100", "12,洗剤, 318"}));
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 2522円"));

  // The registered day comes from these fields, so each line is written with the prefix 0520.
  setDate("24", "05", "20");
  QTest::mouseClick(w->Command5, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(bytesOf("G002405.d20"),
            crlf({"0501繰越,1,10000", "0520パン,3, 104", "0520米,2, 2100", "0520洗剤,12, 318"}));
  // 10000 − (104 + 2100 + 318) = 7478, written without the padding the seeded file had.
  EXPECT_EQ(textOf("Z00"), QStringLiteral("7478\r\n"));  // the grid saves the balance box's text
  EXPECT_FALSE(w->Frame1->isVisible());
  EXPECT_FALSE(w->List3->isVisible());
  // The grid shows the last line at the top; the lines stay on the receipt.
  EXPECT_EQ(gridRow(1), (QStringList{"20", "洗剤", "318", "12", "", "7478"}));
  EXPECT_EQ(gridRow(4), (QStringList{"01", "繰越", "", "1", "10000", "10000"}));
  EXPECT_EQ(w->zandaka->text(), QStringLiteral("7478"));
  // The list keeps its three lines even though the receipt panel is hidden.
  EXPECT_EQ(listLines().size(), 3);
}

TEST_F(ReceiptWindowTest, RegistersIntoTheShownAccountWithTheDayAtRegistering) {
  // The line is gathered with day 03 in the fields but written with 09, the day present when
  // registering.
  setDate("24", "05", "03");
  gather("3", "パン", " 100");
  // Index 1 shows account 01, so registration writes into that account's month file and leaves the
  // cash file alone.
  w->Combo2->setCurrentIndex(1);
  setDate("24", "05", "09");
  w->Command5_Click();
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(bytesOf("G012405.d20"), crlf({"0501繰越,1,0", "0509パン,3, 105"}));
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,10000"}));
  EXPECT_EQ(w->shownAccount, QStringLiteral("01"));
}

TEST_F(ReceiptWindowTest, GatheringTwiceGathersTheSameLineTwiceAndAnEmptyFieldNothing) {
  // 198 × 1.05 = 207.9 is cut to 207, not rounded up.
  gather("3", "パン", " 198");
  // A second click with unchanged fields gathers the same line again.
  QTest::mouseClick(w->Command2, Qt::LeftButton);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 207", "3,パン, 207"}));
  // An empty product gathers nothing and raises no message.
  gather("3", "", " 198");
  EXPECT_EQ(listLines().size(), 2);
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 414円"));
}

TEST_F(ReceiptWindowTest, TheCheckBoxAndRateApplyToLinesGatheredAfterwards) {
  gather("3", "パン", " 198");
  // With Check1 off the rate is skipped and 198 stays 198; at a 10% rate 198 × 1.1 = 217.8 is cut
  // to 217. Lines already gathered keep their amounts.
  w->Check1->setChecked(false);
  gather("3", "パン", " 198");
  w->Check1->setChecked(true);
  w->Text5->setText("10");
  gather("3", "パン", " 198");
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 207", "3,パン, 198", "3,パン, 217"}));
}

TEST_F(ReceiptWindowTest, RefusedEntriesAddNothingAndSayWhy) {
  // Three refusals in turn: category 15, a product with a comma, and a product containing 繰越; each
  // gives its own message, in that order.
  gather("15", "振替", " 3000");
  gather("3", "パン,ケーキ", " 300");
  gather("3", "前月繰越", " 300");
  EXPECT_EQ(listLines(), QStringList());
  EXPECT_EQ(messages.size(), 3);
  EXPECT_EQ(messages.value(0),
            QStringLiteral("口座間移動（項目15・16）はレシートに入れられません。新規入力で相手口座を選んで入力してください"));
  EXPECT_EQ(messages.value(1), QStringLiteral("品目に「,」（カンマ）は使えません"));
  EXPECT_EQ(messages.value(2), QStringLiteral("品目に「繰越」は使えません（繰越行と見なされます）"));
  EXPECT_TRUE(w->Frame1->isVisible());
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 0円"));
}

TEST_F(ReceiptWindowTest, TheAdjusterKeysStepTheAmountTheWayTheBarIsDrawn) {
  gather("3", "パン", " 100");
  w->List4->setCurrentRow(0);
  // Up raises the amount by one and Down lowers it: 105 + 2 − 1 = 106, and the bar's value follows
  // the line.
  QTest::keyClick(w->VScroll4, Qt::Key_Up);
  QTest::keyClick(w->VScroll4, Qt::Key_Up);
  EXPECT_EQ(listLines(), QStringList{"3,パン, 107"});
  QTest::keyClick(w->VScroll4, Qt::Key_Down);
  EXPECT_EQ(listLines(), QStringList{"3,パン, 106"});
  EXPECT_EQ(w->VScroll4->value(), 106);
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 106円"));
}

TEST_F(ReceiptWindowTest, SelectingAnotherLineDoesNotRewriteThePreviousOne) {
  gatherThree();
  w->List4->setCurrentRow(0);
  // Setting the value with row 0 selected rewrites row 0 to 110; moving to row 2 then loads 318
  // without touching row 0.
  w->VScroll4->setValue(110);
  w->List4->setCurrentRow(2);
  EXPECT_EQ(w->VScroll4->value(), 318);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 110", "2,米, 2100", "12,洗剤, 318"}));
  // A negative amount is written as -5 with no leading space, and the total becomes 110 + 2100 − 5
  // = 2205.
  w->VScroll4->setValue(-5);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 110", "2,米, 2100", "12,洗剤,-5"}));
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 2205円"));
}

TEST_F(ReceiptWindowTest, AnAmountOutsideTheAdjusterRangeLeavesTheAdjusterAndTheLineAlone) {
  // With Check1 off the amounts stay 100 and 49800 as typed.
  w->Check1->setChecked(false);
  gather("3", "パン", " 100");
  gather("2", "テレビ", " 49800");
  w->List4->setCurrentRow(0);
  EXPECT_EQ(w->VScroll4->value(), 100);
  // 49800 is above 32767, so selecting it raises the message, disables the bar and leaves its
  // value at the 100 loaded from row 0.
  w->List4->setCurrentRow(1);
  EXPECT_EQ(messages, QStringList{QStringLiteral(
                          "この行の金額は-32767から32767までの範囲外なので、金額調整では変えられません")});
  EXPECT_EQ(w->VScroll4->value(), 100);
  EXPECT_FALSE(w->VScroll4->isEnabled());
  // Moving the adjuster now changes neither the large amount nor the line loaded before.
  w->VScroll4->setValue(101);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 100", "2,テレビ, 49800"}));
}

TEST_F(ReceiptWindowTest, TheAdjusterDoesNothingWithNoLineSelected) {
  gatherThree();
  // With no row selected the bar is disabled, and a value set from code changes no line and no
  // total.
  EXPECT_FALSE(w->VScroll4->isEnabled());
  w->VScroll4->setValue(7);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 105", "2,米, 2100", "12,洗剤, 318"}));
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 2523円"));
}

TEST_F(ReceiptWindowTest, DeletesTheSelectedLineThenNothingUntilAnotherIsSelected) {
  gatherThree();
  QTest::mouseClick(w->Command6, Qt::LeftButton);  // nothing selected: nothing happens
  EXPECT_EQ(listLines().size(), 3);

  w->List4->setCurrentRow(1);
  // Deleting row 1 removes 2100 from the total, 105 + 318 = 423, and clears the selection.
  QTest::mouseClick(w->Command6, Qt::LeftButton);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 105", "12,洗剤, 318"}));
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 423円"));
  EXPECT_TRUE(w->List4->selectedItems().isEmpty());
  EXPECT_FALSE(w->VScroll4->isEnabled());
  w->VScroll4->setValue(1);  // the adjuster is tied to no line now
  QTest::mouseClick(w->Command6, Qt::LeftButton);
  EXPECT_EQ(listLines(), (QStringList{"3,パン, 105", "12,洗剤, 318"}));

  // Command7 empties the whole list and the total goes to 0.
  QTest::mouseClick(w->Command7, Qt::LeftButton);
  EXPECT_EQ(listLines(), QStringList());
  EXPECT_EQ(w->Label14->text(), QStringLiteral(" 0円"));
}

TEST_F(ReceiptWindowTest, RefusedRegistrationsWriteNothingAndKeepTheLines) {
  gatherThree();
  // Each case must be refused: June 2024, a month later than the book allows, and an empty day.
  struct {
    const char* yy;
    const char* mm;
    const char* dd;
    const char* message;
  } cases[] = {{"24", "06", "01", "先の年月の処理はできません"},
               {"24", "05", "", "日が入力されていません"}};
  for (const auto& c : cases) {
    messages.clear();
    setDate(c.yy, c.mm, c.dd);
    QTest::mouseClick(w->Command5, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    // No new file appears in the folder, and the cash month file keeps its one line.
    EXPECT_EQ(fileNames(), (QStringList{"G002405.d20", "G012405.d20", "Z00", "Z01", "menuna.dat", "口座名.dat"}));
    EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,10000"}));
    EXPECT_EQ(bytesOf("Z00"), crlf({" 10000 "}));  // as the book held it: showing it rewrote nothing
    EXPECT_EQ(listLines().size(), 3);
    EXPECT_TRUE(w->Frame1->isVisible());
  }
}

TEST_F(ReceiptWindowTest, AnEmptyReceiptStillRollsForwardAndRebuildsTheGrid) {
  // The month file is rewritten under the open window with a 198 purchase the window has not yet
  // shown.
  writeLinesCrLf("G002405.d20", {"0501繰越,1,10000", "0502牛乳,3, 198"});
  QTest::mouseClick(w->Command2, Qt::LeftButton);  // the entry fields are empty: nothing gathered
  // Registering with an empty list writes no line but still reloads the grid and saves the
  // balance: 10000 − 198 = 9802.
  QTest::mouseClick(w->Command5, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(bytesOf("G002405.d20"), crlf({"0501繰越,1,10000", "0502牛乳,3, 198"}));
  EXPECT_EQ(gridRow(1), (QStringList{"02", "牛乳", "198", "3", "", "9802"}));
  EXPECT_EQ(textOf("Z00"), QStringLiteral("9802\r\n"));
}

TEST_F(ReceiptWindowTest, TypingARateSavesItOnEveryKeyAndTheNextStartShowsIt) {
  // With no saved rate file, the rate box starts at 5.0.
  EXPECT_EQ(w->Text5->text(), QStringLiteral("5.0"));
  w->Text5->setFocus();
  w->Text5->selectAll();
  // Typing 8 over the selected text saves the rate file at once.
  QTest::keyClick(w->Text5, Qt::Key_8);
  EXPECT_EQ(bytesOf("shohizei.txt"), crlf({"8"}));
  QTest::keyClick(w->Text5, Qt::Key_Period);
  QTest::keyClick(w->Text5, Qt::Key_5);
  EXPECT_EQ(bytesOf("shohizei.txt"), crlf({"8.5"}));
  QTest::keyClick(w->Text5, Qt::Key_Left);  // any key rewrites the file
  // The file is removed and pressing Right writes it again, so even a key that changes no text
  // saves the rate.
  QFile::remove(path("shohizei.txt"));
  QTest::keyClick(w->Text5, Qt::Key_Right);
  EXPECT_EQ(bytesOf("shohizei.txt"), crlf({"8.5"}));
  w.reset();
  // A new window reads the saved rate when it starts.
  w = std::make_unique<MainWindow>(book);
  w->show();
  EXPECT_EQ(w->Text5->text(), QStringLiteral("8.5"));
  EXPECT_EQ(messages, QStringList());
}

TEST_F(ReceiptWindowTest, AnEmptiedRateIsSavedAsAnEmptyLineAndGivesRateZero) {
  w->Text5->setFocus();
  // The cursor goes to the end without selecting, so three backspaces delete all of "5.0".
  w->Text5->end(false);
  for (int i = 0; i < 3; ++i) QTest::keyClick(w->Text5, Qt::Key_Backspace);
  EXPECT_EQ(bytesOf("shohizei.txt"), crlf({""}));
  w.reset();
  w = std::make_unique<MainWindow>(book);
  w->show();
  EXPECT_EQ(w->Text5->text(), QString());
  // With an empty rate, 198 is gathered as 198: the empty rate counts as zero.
  gather("3", "パン", " 198");
  EXPECT_EQ(listLines(), QStringList{"3,パン, 198"});
}

}  // namespace
