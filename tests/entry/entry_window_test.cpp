// The entry panel and the date fields of the main window, driven as a user would (offscreen):
// the wiring of the pickers, the amount field, the account list and the scroll bars.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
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

// Each menu line is a category name followed by its products: 収入 is category 1, 住居 2, 食費 3 with
// three products, fillers 4 to 14, and the two transfer directions 15 and 16.
QStringList menu() {
  QStringList m;
  m << "収入,給料" << "住居,家賃" << "食費,米,パン,牛乳";
  for (int n = 4; n <= 14; ++n) m << QStringLiteral("支出%1,品%1").arg(n);
  m << "移動→先,振替" << "移動←元,振替";
  return m;
}

// Six cells: day, product, spending, category, income and balance.
QStringList row(const platform::FlexGrid* g, int r) {
  QStringList cells;
  for (int c = 0; c < 6; ++c) cells << g->textMatrix(r, c);
  return cells;
}

QStringList items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Clicks the centre of the item's rectangle in the viewport, as a mouse would.
void clickItem(QListWidget* list, int row) {
  const QRect rect = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Types text, which may be Japanese (QTest types ASCII only), one key press per character.
void typeText(QWidget* w, const QString& text) {
  // Each character is sent as the text of a Key_unknown press, so the field inserts it as typed
  // input.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Clicks the arrow at the top or the bottom end of a scroll bar.
void clickUpArrow(QScrollBar* bar) { QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2)); }
void clickDownArrow(QScrollBar* bar) {
  // Three pixels above the bottom edge lands on the lower arrow.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
}

// Chooses a category as the user does: the combo's current item changes, then it is activated.
void chooseCategory(MainWindow& w, int position) {
  // Position p is category p + 1, so position 2 is 食費, category 3.
  w.Combo1->setCurrentIndex(position);
  emit w.Combo1->activated(position);
}

}  // namespace

class EntryWindowTest : public DataDirTest {
 protected:
  // Three accounts, 00 cash, 01 銀行 and 02 カード, with balances 1000, 5000 and 0. The May files hold
  // only their carry-overs, and April's cash file closes at 1500 − 500 = 1000.
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
    writeLinesCrLf("menuna.dat", menu());
    writeLinesCrLf("Z00", {"1000"});
    writeLinesCrLf("Z01", {"5000"});
    writeLinesCrLf("Z02", {"0"});
    writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
    writeLinesCrLf("G012405.D20", {"0501繰越,1,5000"});
    writeLinesCrLf("G022405.D20", {"0501繰越,1,0"});
    writeLinesCrLf("G002404.D20", {"0401繰越,1,1500", "0410米,3, 500"});
  }

  // The window after its first showing, on the 5th of May 24.
  std::unique_ptr<MainWindow> open() {
    auto w = std::make_unique<MainWindow>(book);
    // Exposure is not awaited, and the day is fixed at 05, so entries land on the 5th.
    w->show();
    w->nichi->setText("05");
    return w;
  }
};

TEST_F(EntryWindowTest, EnterInTheProductFieldRecordsASpendingShownAtTheTop) {
  auto w = open();
  chooseCategory(*w, 2);
  // Text3 shows the number of the chosen category.
  EXPECT_EQ(w->Text3->text(), "3");
  EXPECT_EQ(items(w->List1), (QStringList{"米", "パン", "牛乳"}));

  typeText(w->text4, "パン");
  EXPECT_FALSE(w->Command11->isHidden());  // typing offers "登録"
  // The amount as an expression: 99 × 2 = 198.
  w->Text2->setText("99*2");
  QTest::keyClick(w->text4, Qt::Key_Return);

  EXPECT_TRUE(messages.isEmpty()) << messages.join("/").toStdString();
  // The new line is written with its amount right-aligned as " 198".
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505パン,3, 198"}));
  // Newest first: the entry sits in row 1 with 1000 − 198 = 802, and the carry-over in row 2.
  EXPECT_EQ(row(w->MSFlexGrid1, 1), (QStringList{"05", "パン", "198", "3", "", "802"}));
  EXPECT_EQ(row(w->MSFlexGrid1, 2), (QStringList{"01", "繰越", "", "1", "1000", "1000"}));
  EXPECT_EQ(w->zandaka->text(), "802");
  // The grid of this month saves the balance box's text after the roll-forward.
  EXPECT_EQ(bytesOf("Z00"), crlf({"802"}));
  // Product and amount are cleared, and Label12 shows the balance caption again.
  EXPECT_EQ(w->text4->text(), "");
  EXPECT_EQ(w->Text2->text(), "");
  EXPECT_EQ(w->Text3->text(), "3");  // the category stays for the next entry
  EXPECT_EQ(w->Label12->text(), "残高");
}

TEST_F(EntryWindowTest, OnlyKeysThatTypeInTheProductFieldOfferRegistering) {
  auto w = open();
  chooseCategory(*w, 2);
  // Picking from the list fills the field without offering to register.
  clickItem(w->List1, 1);
  ASSERT_TRUE(w->Command11->isHidden());
  // Tab and Left put nothing into the field, so Command11 stays hidden; a letter key shows it.
  QTest::keyClick(w->text4, Qt::Key_Tab);
  EXPECT_TRUE(w->Command11->isHidden());
  QTest::keyClick(w->text4, Qt::Key_Left);
  EXPECT_TRUE(w->Command11->isHidden());
  QTest::keyClick(w->text4, Qt::Key_A);
  EXPECT_FALSE(w->Command11->isHidden());
}

TEST_F(EntryWindowTest, PickingAProductLearnsItAndOffersTheAccountsWhenAnAmountIsGiven) {
  auto w = open();
  chooseCategory(*w, 2);
  // With an amount present, picking a product shows the account list List3.
  w->Text2->setText(" 150");
  // Shown first, so the test can see the pick hide it.
  w->Command11->show();

  clickItem(w->List1, 2);

  EXPECT_EQ(w->text4->text(), "牛乳");
  EXPECT_TRUE(w->Command11->isHidden());
  EXPECT_FALSE(w->List3->isHidden());
  // The category line holds 20 product slots after its name, three of them filled.
  EXPECT_EQ(w->List1->count(), 20);
  QStringList expected = menu();
  // The picked product moves to the front of its category's line, which is padded back to 21
  // fields with 17 empty ones.
  expected[2] = "食費,牛乳,米,パン" + QString(17, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expected));
}

TEST_F(EntryWindowTest, ClickingAnAccountInTheListRecordsIntoThatAccount) {
  auto w = open();
  // Position 0 is income, category 1.
  chooseCategory(*w, 0);
  w->text4->setText("給料");
  w->Text2->setText(" 5000");
  w->List3->show();

  clickItem(w->List3, 1);

  // The line goes only into account 01's file, with its amount right-aligned.
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1,5000", "0505給料,1, 5000"}));
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000"}));
  EXPECT_EQ(w->Combo2->currentIndex(), 1);
  EXPECT_EQ(w->shownAccount, "01");
  EXPECT_TRUE(w->List3->isHidden());
  // Bank balance: 5000 + 5000 = 10000, which is also saved to Z01.
  EXPECT_EQ(row(w->MSFlexGrid1, 1), (QStringList{"05", "給料", "", "1", "5000", "10000"}));
  EXPECT_EQ(bytesOf("Z01"), crlf({"10000"}));
}

TEST_F(EntryWindowTest, ATransferChoosesItsPartnerAndWritesThePair) {
  auto w = open();
  // Position 14 is category 15, the outgoing transfer, which shows the partner picker combo3 and
  // its label.
  chooseCategory(*w, 14);
  EXPECT_FALSE(w->combo3->isHidden());
  EXPECT_FALSE(w->Label2->isHidden());
  EXPECT_EQ(w->Label2->text(), "移動→先");
  // Index 2 picks カード, account 02.
  w->combo3->setCurrentIndex(2);
  w->text4->setText("振替");
  w->Text2->setText(" 3000");

  w->Command1->click();

  // The cash line names the partner after > with code 15, and the partner's file gets the mirror
  // line, with < and code 16.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505振替>カード,15, 3000"}));
  EXPECT_EQ(bytesOf("G022405.D20"), crlf({"0501繰越,1,0", "0505振替<現金,16, 3000"}));
  // Card balance: 0 + 3000.
  EXPECT_EQ(bytesOf("Z02"), crlf({" 3000 "}));
  EXPECT_EQ(w->combo3->currentIndex(), 2);  // the partner stays chosen

  // Category 16 changes the label, and a spending category hides all the transfer controls.
  chooseCategory(*w, 15);
  EXPECT_EQ(w->Label2->text(), "移動←元");
  chooseCategory(*w, 2);
  EXPECT_TRUE(w->combo3->isHidden());
  EXPECT_TRUE(w->Label2->isHidden());
  EXPECT_TRUE(w->Label1->isHidden());
}

TEST_F(EntryWindowTest, ATransferWithoutAPartnerIsIncomplete) {
  auto w = open();
  chooseCategory(*w, 14);
  w->text4->setText("振替");
  w->Text2->setText(" 3000");
  // Records with combo3 never set.
  w->recordFromPanel();
  EXPECT_EQ(messages, QStringList{"未入力項目あり"});
  // The product field is cleared even though nothing is written.
  EXPECT_EQ(w->text4->text(), "");
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000"}));
}

TEST_F(EntryWindowTest, AnEntryIntoNextMonthIsRefusedWithABeepAndTheFieldsKept) {
  auto w = open();
  chooseCategory(*w, 2);
  // June lies after the current month, May.
  w->gatu->setText("06");
  w->text4->setText("パン");
  w->Text2->setText(" 198");
  w->recordFromPanel();
  // The beep sounds and every field is kept, so only the date needs changing.
  EXPECT_EQ(messages, QStringList{"入力は、今月か前の月の分のみです"});
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(w->text4->text(), "パン");
  EXPECT_EQ(w->Text2->text(), " 198");
  EXPECT_FALSE(exists("G002406.D20"));
}

TEST_F(EntryWindowTest, AProductWithACommaIsRefusedAndKept) {
  auto w = open();
  chooseCategory(*w, 2);
  w->text4->setText("パン,ケーキ");
  w->Text2->setText(" 198");
  // Enter in the product field runs the same checks as recording.
  QTest::keyClick(w->text4, Qt::Key_Return);
  EXPECT_EQ(messages, QStringList{"品目に「,」（カンマ）は使えません"});
  EXPECT_EQ(w->text4->text(), "パン,ケーキ");
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000"}));
}

TEST_F(EntryWindowTest, TheAmountFieldEvaluatesOnLeavingAndReloadsTheAccountsOnEntering) {
  auto w = open();
  // Focus-in and focus-out events reach the field only while its window is active.
  QApplication::setActiveWindow(w.get());
  // Show the bank account first.
  w->Combo2->setCurrentIndex(1);
  w->switchAccount();
  ASSERT_EQ(w->shownAccount, "01");
  w->text4->setText("パン");

  // Entering the amount field selects cash again, rebuilds its grid and shows the account list.
  w->Text2->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(w->Combo2->currentIndex(), 0);  // back to cash
  EXPECT_EQ(w->shownAccount, "00");
  EXPECT_FALSE(w->List3->isHidden());

  w->Text2->setText("300*3+50");
  w->text4->setFocus(Qt::TabFocusReason);
  // On leaving, 300 × 3 + 50 = 950 is evaluated and right-aligned.
  EXPECT_EQ(w->Text2->text(), " 950");

  // Leaving it empty gives a blank and 0.
  w->Text2->setFocus(Qt::TabFocusReason);
  // A click into the field empties it.
  QTest::mouseClick(w->Text2, Qt::LeftButton);
  EXPECT_EQ(w->Text2->text(), "");
  w->text4->setFocus(Qt::TabFocusReason);
  // Leaving the field empty gives 0, right-aligned.
  EXPECT_EQ(w->Text2->text(), " 0");
}

TEST_F(EntryWindowTest, AnAmountOfTooManyTermsIsRefusedOnLeavingTheField) {
  auto w = open();
  // Twenty-one terms of 1.
  w->Text2->setText("1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1");
  w->Text2_LostFocus();
  // One message, and the text kept for correction.
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(w->Text2->text(), "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1");
}

TEST_F(EntryWindowTest, RegisteringATypedProductPutsItFirstAndHidesTheButton) {
  auto w = open();
  chooseCategory(*w, 2);
  typeText(w->text4, "卵");
  ASSERT_FALSE(w->Command11->isHidden());
  QTest::mouseClick(w->Command11, Qt::LeftButton);

  EXPECT_TRUE(w->Command11->isHidden());
  // The new product goes first, ahead of the three already there.
  EXPECT_EQ(items(w->List1).mid(0, 4), (QStringList{"卵", "米", "パン", "牛乳"}));
  QStringList expected = menu();
  // 食費, four products and 16 empty fields: 21 fields again.
  expected[2] = "食費,卵,米,パン,牛乳" + QString(16, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expected));
}

// The program was started on the last day of April and runs into May.
TEST_F(EntryWindowTest, AnEntryIntoTheMonthAfterTheStartWorks) {
  // The May files are removed, so the first entry in May has to create them.
  QFile::remove(path("G002405.D20"));
  QFile::remove(path("G012405.D20"));
  QFile::remove(path("G022405.D20"));
  // The window opens on April 30, and the date moves to May 1 before recording.
  setToday(2024, 4, 30);
  auto w = open();
  setToday(2024, 5, 1);
  w->gatu->setText("05");
  w->nichi->setText("01");
  chooseCategory(*w, 2);
  w->text4->setText("パン");
  w->Text2->setText(" 198");
  w->recordFromPanel();

  EXPECT_TRUE(messages.isEmpty()) << messages.join("/").toStdString();
  // The new month file starts with April's close as its carry-over, 1500 − 500 = 1000, followed by
  // the entry; the balance is 802.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1, 1000", "0501パン,3, 198"}));
  EXPECT_EQ(w->zandaka->text(), "802");
  EXPECT_EQ(bytesOf("Z00"), crlf({"802"}));
}

// ---- Date fields ----

TEST_F(EntryWindowTest, TheDayBarRollsOverIntoTheNextMonthAndRebuildsTheGrid) {
  auto w = open();
  {
    // Blocked, so that setting the bar to 31 does not itself change the day field.
    const QSignalBlocker block(w->VScroll3);
    w->VScroll3->setValue(31);
  }
  w->nichi->setText("31");
  // Up adds one: day 31 plus one rolls into June 1, and the bar goes back to 1.
  clickUpArrow(w->VScroll3);
  EXPECT_EQ(w->gatu->text(), "06");
  EXPECT_EQ(w->nichi->text(), "01");
  EXPECT_EQ(w->VScroll3->value(), 1);
  // June has no file, so the placeholder row shows.
  EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 0), "dataなし");

  // And back: 06/01 down gives 05/31, with May's grid.
  clickDownArrow(w->VScroll3);
  EXPECT_EQ(w->gatu->text(), "05");
  EXPECT_EQ(w->nichi->text(), "31");
  // May's grid again, with the carry-over as its only line.
  EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "繰越");
}

TEST_F(EntryWindowTest, TheMonthBarRollsOverTheYearBothWays) {
  auto w = open();
  {
    // Blocked for the same reason as the day bar, so that only the click acts.
    const QSignalBlocker block(w->VScroll2);
    w->VScroll2->setValue(12);
  }
  w->nen->setText("99");
  w->gatu->setText("12");
  // Month 12 plus one wraps to month 01 of year 00; the year rolls with it.
  clickUpArrow(w->VScroll2);
  EXPECT_EQ(w->nen->text(), "00");
  EXPECT_EQ(w->gatu->text(), "01");
  EXPECT_EQ(w->VScroll2->value(), 1);

  // Back down: 00/01 minus one gives 99/12.
  clickDownArrow(w->VScroll2);
  EXPECT_EQ(w->nen->text(), "99");
  EXPECT_EQ(w->gatu->text(), "12");
  EXPECT_EQ(w->VScroll2->value(), 12);
}

// The bars hold their larger value at the top: every step upwards adds.
TEST_F(EntryWindowTest, StepsUpwardsAddOnEveryBar) {
  auto w = open();
  for (QScrollBar* bar : {w->VScroll1, w->VScroll2, w->VScroll3}) {
    SCOPED_TRACE(bar->objectName().toStdString());
    {
      const QSignalBlocker block(bar);
      // Five above the bar's minimum, so both steps stay inside its range.
      bar->setValue(bar->minimum() + 5);
    }
    const int start = bar->value();
    clickUpArrow(bar);
    EXPECT_EQ(bar->value(), start + 1);
    clickDownArrow(bar);
    EXPECT_EQ(bar->value(), start);
    // The Up and Down keys step the same way as the arrows.
    QTest::keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(bar->value(), start + 1);
    QTest::keyClick(bar, Qt::Key_Down);
    EXPECT_EQ(bar->value(), start);
  }
  // The day bar stepped from 05 to 06 and back: the day field follows it.
  EXPECT_EQ(w->nichi->text(), "05");
  // The year bar's minimum is 1980, so 1980 + 5 = 1985 shows as 85.
  EXPECT_EQ(w->nen->text(), "85");
}

TEST_F(EntryWindowTest, TheYearBarSetsTheYearAndStaysInItsRange) {
  auto w = open();
  // The bar's value is the four-digit year, and the field shows its last two digits.
  w->VScroll1->setValue(2000);
  EXPECT_EQ(w->nen->text(), "00");
  w->VScroll1->setValue(1980);
  // 1980 is the bar's minimum, so a step down stays at 80; likewise 2099 is its maximum, so a step
  // up stays at 99.
  clickDownArrow(w->VScroll1);
  EXPECT_EQ(w->nen->text(), "80");
  w->VScroll1->setValue(2099);
  clickUpArrow(w->VScroll1);
  EXPECT_EQ(w->nen->text(), "99");
}

TEST_F(EntryWindowTest, TypingTwoDigitsRebuildsTheGridAndAThirdEmptiesTheField) {
  auto w = open();
  // A click empties the field without rebuilding the grid.
  QTest::mouseClick(w->gatu, Qt::LeftButton);
  EXPECT_EQ(w->gatu->text(), "");
  EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "繰越");  // an emptied field rebuilds nothing

  QTest::keyClicks(w->gatu, "0");
  EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "繰越");
  // The second digit makes 04 and rebuilds for April: the 米 row shows 1500 − 500 = 1000.
  QTest::keyClicks(w->gatu, "4");
  EXPECT_EQ(w->gatu->text(), "04");
  EXPECT_EQ(row(w->MSFlexGrid1, 1), (QStringList{"10", "米", "500", "3", "", "1000"}));

  // A third digit empties the field so the month can be typed again.
  QTest::keyClicks(w->gatu, "1");
  EXPECT_EQ(w->gatu->text(), "");
}

TEST_F(EntryWindowTest, TheDateFieldsTakeDigitsOnly) {
  auto w = open();
  for (QLineEdit* field : {w->nen, w->gatu, w->nichi}) {
    QTest::mouseClick(field, Qt::LeftButton);
    // Letters, slashes and dots are dropped, while the digits between them are kept.
    QTest::keyClicks(field, "a/.");
    EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
    QTest::keyClicks(field, "1x2");
    EXPECT_EQ(field->text(), "12") << field->objectName().toStdString();
  }
}

// A balance kept from a statement (or recorded by hand) that the book does not reach is shown
// beside the date, for the account shown; the entry that mends it takes it away.
TEST_F(EntryWindowTest, AKeptStatementBalanceTheBookDoesNotReachShowsUntilAnEntryMendsIt) {
  // Kept balances give the account, date, amount and source. Cash's 802 against a book of 1000
  // differs by 198; the bank's 4000 against 5000 differs by 1,000.
  writeLinesCrLf("明細残高.dat", {"00,2024/05/05,802,手入力", "01,2024/05/01,4000,明細"});
  auto w = open();
  // The label gives the difference, and the tooltip adds both amounts with thousands separators.
  EXPECT_EQ(w->lblBalanceCheck->text(), "2024/05/05 の残高が明細と 198 円違います");
  EXPECT_EQ(w->lblBalanceCheck->toolTip(), "2024/05/05 の残高が明細と 198 円違います（帳簿 1,000 円、明細 802 円）");
  chooseCategory(*w, 2);
  typeText(w->text4, "パン");
  w->Text2->setText("99*2");
  QTest::keyClick(w->text4, Qt::Key_Return);
  ASSERT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0505パン,3, 198"}));
  // Spending 198 brings the book to 802, which matches the statement, so the label empties.
  EXPECT_EQ(w->lblBalanceCheck->text(), "");
  // The bank's own kept balance shows with the bank.
  w->Combo2->setCurrentIndex(1);
  // The activated signal switches the shown account, and the label follows with the bank's own
  // kept balance.
  emit w->Combo2->activated(1);
  EXPECT_EQ(w->lblBalanceCheck->text(), "2024/05/01 の残高が明細と 1,000 円違います");
  EXPECT_TRUE(messages.isEmpty()) << messages.join("/").toStdString();
}
