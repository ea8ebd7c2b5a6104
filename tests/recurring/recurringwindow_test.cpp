// The recurring-entries window: its controls, the wiring of its buttons to the list and the run,
// and how the main window opens it and shows the run's result.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "platform/flexgrid.h"
#include "recurring/recurringwindow.h"

namespace {

// Collects every row's text in list order, so a whole list can be checked against one expected
// QStringList.
QStringList itemsOf(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
  return items;
}

// Reads the picker's items with itemText, so text typed into an editable box is not part of the
// result.
QStringList itemsOf(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
  return items;
}

// Takes the first six columns of grid row r; the main-window test compares whole rows against
// six-cell lists.
QStringList row(const platform::FlexGrid* g, int r) {
  QStringList cells;
  for (int c = 0; c < 6; ++c) cells.append(g->textMatrix(r, c));
  return cells;
}

// Chooses an item of a picker as a click in its list does.
void choose(QComboBox* box, int position) {
  box->setCurrentIndex(position);
  // setCurrentIndex alone does not emit activated, and the window reacts to activated, so the
  // signal is sent by hand after the index is set.
  emit box->activated(position);
}

class RecurringWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();  // today is 2024-05-15
    // Sixteen menu lines give the category picker its sixteen positions, which the tests below
    // pick by number.
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    // Two account names; the account pickers are expected to list 現金 ahead of these two.
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
  }
};

TEST_F(RecurringWindowTest, OpeningFillsThePickersAndTheList) {
  // The second entry has the month "04" where the first has 毎月, so it applies to one month only.
  writeLinesCrLf("ikaktu.txt", {"01,銀行,毎月,25,家賃,05,80000", "00,現金,04,10,税金,06,3000"});
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  EXPECT_EQ(w.windowTitle(), "毎月の一括処理");
  for (const char* name : {"Frame1", "Frame2", "Combo1", "Combo2", "combo3", "Combo4", "Combo5", "Combo6", "Combo7",
                           "Text1", "Text2", "Command1", "Command2", "Command3", "sakujo", "List1", "List2", "Label4",
                           "Label9", "Label10"})
    EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_EQ(w.Frame1->title(), "追加、削除");
  EXPECT_EQ(w.Frame2->title(), "手動処理");
  EXPECT_EQ(w.Command1->text(), "処理実行");
  EXPECT_EQ(w.Command2->text(), "追加");
  EXPECT_EQ(w.sakujo->text(), "削除");
  EXPECT_EQ(w.Command3->text(), "閉じる");
  EXPECT_EQ(w.Label9->text(), "口座番号,口座名,月,日,品目,項目番号,金額　をもとに処理");

  // One picker item per menu line: sixteen.
  EXPECT_EQ(itemsOf(w.Combo2).size(), 16);
  EXPECT_EQ(itemsOf(w.combo3), QStringList({"現金", "銀行", "カード"}));
  EXPECT_EQ(itemsOf(w.Combo7), QStringList({"現金", "銀行", "カード"}));
  EXPECT_EQ(w.Combo4->currentText(), "毎月");
  EXPECT_EQ(w.Combo6->currentText(), "01");
  EXPECT_EQ(w.Combo5->currentText(), "05");
  // The year picker runs from five years before to five after the fixture's year 2024, eleven
  // items, with 2024 current.
  EXPECT_EQ(itemsOf(w.Combo1), QStringList({"2019", "2020", "2021", "2022", "2023", "2024", "2025", "2026", "2027",
                                            "2028", "2029"}));
  EXPECT_EQ(w.Combo1->currentText(), "2024");
  // List1 shows the lines of ikaktu.txt as they are, in file order.
  EXPECT_EQ(itemsOf(w.List1), QStringList({"01,銀行,毎月,25,家賃,05,80000", "00,現金,04,10,税金,06,3000"}));
  for (QComboBox* box : {w.Combo1, w.Combo2, w.combo3, w.Combo4, w.Combo5, w.Combo6, w.Combo7})
    EXPECT_TRUE(box->isEditable()) << box->objectName().toStdString();
  // The window is shown first, so these false results come from the window hiding the controls and
  // not from it being unshown.
  w.show();
  EXPECT_FALSE(w.List2->isVisible());
  EXPECT_FALSE(w.Combo7->isVisible());
  EXPECT_FALSE(w.Label10->isVisible());
}

TEST_F(RecurringWindowTest, ATransferCategoryShowsThePartnerPicker) {
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  w.show();
  // Positions 14 and 15 are the two categories that show the partner picker; they differ only in
  // the arrow of Label4.
  choose(w.Combo2, 14);
  EXPECT_TRUE(w.Combo7->isVisible());
  EXPECT_TRUE(w.Label10->isVisible());
  EXPECT_EQ(w.Label4->text(), "口座↓");
  choose(w.Combo2, 15);
  EXPECT_EQ(w.Label4->text(), "口座↑");
  // Any other category hides the partner picker again and puts back the plain label.
  choose(w.Combo2, 2);
  EXPECT_FALSE(w.Combo7->isVisible());
  EXPECT_FALSE(w.Label10->isVisible());
  EXPECT_EQ(w.Label4->text(), "口座");
}

TEST_F(RecurringWindowTest, AddAndDeleteChangeTheFileAndTheList) {
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  w.show();
  // Category position 4 is stored as item number "05" and account position 1 as "01,銀行"; the month
  // stays at its default 毎月.
  choose(w.Combo2, 4);
  choose(w.combo3, 1);
  w.Text1->setText("家賃");
  // The amount is typed key by key rather than set, as a user enters it.
  QTest::keyClicks(w.Text2, "80000");
  w.Combo6->setEditText("25");
  QTest::mouseClick(w.Command2, Qt::LeftButton);

  // The second add keeps account, day and amount from the first; position 14 stores "15" and
  // appends the partner "00,現金", nine fields instead of seven.
  choose(w.Combo2, 14);
  choose(w.Combo7, 0);
  w.Text1->setText("引出");
  w.Combo4->setEditText("04");  // typed, not chosen
  QTest::mouseClick(w.Command2, Qt::LeftButton);

  // Worked result: "01,銀行" + typed month "04" + day "25" + "引出" + "15" + "80000" + partner
  // "00,現金".
  const QStringList both = {"01,銀行,毎月,25,家賃,05,80000", "01,銀行,04,25,引出,15,80000,00,現金"};
  // The file is written with CR LF line ends, and List1 is refilled to match it.
  EXPECT_EQ(bytesOf("ikaktu.txt"), crlf(both));
  EXPECT_EQ(itemsOf(w.List1), both);
  // Neither add produced a message.
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  // A category typed that is no item of the picker: nothing happens.
  w.Combo2->setEditText("なし");
  QTest::mouseClick(w.Command2, Qt::LeftButton);
  // The file is unchanged and no message is expected.
  EXPECT_EQ(bytesOf("ikaktu.txt"), crlf(both));

  // Nothing selected: the delete does nothing.
  w.List1->clearSelection();
  QTest::mouseClick(w.sakujo, Qt::LeftButton);
  EXPECT_EQ(bytesOf("ikaktu.txt"), crlf(both));

  // Selecting row 0 makes the delete remove exactly that line and keep the other.
  w.List1->setCurrentRow(0);
  QTest::mouseClick(w.sakujo, Qt::LeftButton);
  EXPECT_EQ(bytesOf("ikaktu.txt"), crlf({both[1]}));
  EXPECT_EQ(itemsOf(w.List1), QStringList({both[1]}));
}

// The window is never shown; the refusal comes from the add itself.
TEST_F(RecurringWindowTest, ARefusedAddIsShownAndNothingIsWritten) {
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  choose(w.Combo2, 4);
  choose(w.combo3, 0);
  w.Text1->setText("家賃,管理費");
  QTest::mouseClick(w.Command2, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList({"品目に「,」（カンマ）は使えません"}));
  // A refused add does not even create the list file.
  EXPECT_FALSE(exists("ikaktu.txt"));
  EXPECT_EQ(w.List1->count(), 0);
}

TEST_F(RecurringWindowTest, ARunReportsInList2AndABackgroundPressHidesIt) {
  // Both entries are for account 00; the run month is the default 05 of 2024, so only the 毎月 entry
  // applies.
  writeLinesCrLf("ikaktu.txt", {"00,現金,毎月,10,米,02,3000", "00,現金,04,10,税金,06,3000"});
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  w.show();
  int runs = 0;
  QObject::connect(&w, &RecurringWindow::monthRun, [&runs] { ++runs; });
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_TRUE(w.List2->isVisible());
  // One line per entry: the first written into a new month file, the second skipped because its
  // month 04 is not 05; the last line counts processed entries over all entries, each number two
  // wide.
  EXPECT_EQ(itemsOf(w.List2), QStringList({"00,現金,毎月,10,米,02,3000処理中（新規）", "04月の処理はしない", " 1/ 2"}));
  EXPECT_EQ(runs, 1);
  // The new file for account 00, 2024-05 starts with a carry-over line of 0, then the entry dated
  // the 10th.
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1, 0", "0510米,02,3000"}));

  // The next month is refused; List2 stays shown, empty.
  w.Combo5->setEditText("06");
  // June is after today's May, so the run is refused with one message, List2 is emptied and
  // monthRun is not emitted again.
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList({"先の年月の処理はできません"}));
  EXPECT_TRUE(w.List2->isVisible());
  EXPECT_EQ(w.List2->count(), 0);
  EXPECT_EQ(runs, 1);

  // A press on the window's background hides the report; one on a control does not.
  w.List2->show();
  QTest::mouseClick(w.Label9, Qt::LeftButton);  // a label is part of the background
  // Two pixels in from the bottom-left corner; the assert makes sure no child widget is there, so
  // the press reaches the window itself.
  const QPoint corner(2, w.height() - 2);
  ASSERT_EQ(w.childAt(corner), nullptr);
  QTest::mouseClick(&w, Qt::LeftButton, {}, corner);
  EXPECT_FALSE(w.List2->isVisible());
}

TEST_F(RecurringWindowTest, AFileTheRunCannotWriteIsNamedInAMessage) {
  // The month file already exists with a carry-over of 1000, so the run must replace it.
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
  writeLinesCrLf("ikaktu.txt", {"00,現金,毎月,10,米,02,3000"});
  const QByteArray before = bytesOf("G002405.D20");
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  // The hook allows every write step except the final rename, so the write fails at its last step.
  ledger::setFaultHook([](ledger::WriteStep step, const QString&) { return step != ledger::WriteStep::Rename; });
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  // The fault hook is global, so it is cleared at once to keep later writes in this test from
  // failing.
  ledger::setFaultHook(nullptr);
  // None of the one entry was processed.
  EXPECT_EQ(itemsOf(w.List2), QStringList({"00,現金,毎月,10,米,02,3000書き込めませんでした", " 0/ 1"}));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("G002405.D20")) << messages[0].toStdString();
  // A failed rename leaves the earlier file byte for byte as it was.
  EXPECT_EQ(bytesOf("G002405.D20"), before);
}

TEST_F(RecurringWindowTest, TheMainWindowOpensItAndShowsTheRunsLines) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
  // Account 00's stored balance, with blanks around it.
  writeLinesCrLf("Z00", {" 1000 "});
  // The second entry is category 16 from account 01 with partner 00,現金, so the run writes to both
  // accounts.
  writeLinesCrLf("ikaktu.txt", {"00,現金,毎月,10,米,02,300", "01,銀行,毎月,12,預入,16,200,00,現金"});
  MainWindow main(book);
  main.show();
  ASSERT_TRUE(main.mnuIkkatu->isEnabled());
  main.mnuIkkatu->trigger();
  auto* w = main.findChild<RecurringWindow*>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  // The window opens modeless and carries the quilmoWindow property.
  EXPECT_FALSE(w->isModal());
  EXPECT_TRUE(w->property("quilmoWindow").toBool());
  // A second trigger reuses the open window and does not create another.
  main.mnuIkkatu->trigger();
  EXPECT_EQ(main.findChildren<RecurringWindow*>().size(), 1);

  QTest::mouseClick(w->Command1, Qt::LeftButton);
  // Account 00's month file exists, so its entry reads 処理中; account 01 has no file yet, so its
  // entry gets （新規）.
  EXPECT_EQ(itemsOf(w->List2), QStringList({"00,現金,毎月,10,米,02,300処理中",
                                            "01,銀行,毎月,12,預入,16,200,00,現金処理中（新規）", " 2/ 2"}));
  // The main window shows cash with both new lines and the balance.
  EXPECT_EQ(main.shownAccount, "00");
  ASSERT_EQ(main.MSFlexGrid1->rows(), 4);
  // Rows are in reverse date order with a running balance: 1000 − 300 = 700 on the 10th, then 700
  // − 200 = 500 on the 12th; on the cash side the transfer shows as 15 with 預入>銀行.
  EXPECT_EQ(row(main.MSFlexGrid1, 1), QStringList({"12", "預入>銀行", "200", "15", "", "500"}));
  EXPECT_EQ(row(main.MSFlexGrid1, 2), QStringList({"10", "米", "300", "02", "", "700"}));
  // The grid of this month saves the balance it shows, in its own form.
  EXPECT_EQ(bytesOf("Z00"), crlf({"500"}));
  // Account 01's new month file holds the same transfer from its own side: category 16 and 預入<現金.
  EXPECT_EQ(bytesOf("G012405.D20"), crlf({"0501繰越,1, 0", "0512預入<現金,16,200"}));
}

TEST_F(RecurringWindowTest, WithoutTheFilesItNeedsTheWindowDoesNotOpen) {
  // With the menu removed before the main window is built, the fixture's lists are cleared next,
  // so only the trigger's output is checked.
  QFile::remove(path("menuna.dat"));
  MainWindow main(book);
  main.show();
  messages.clear();
  endedWith.clear();
  // A menu whose second line has no comma is in place when the action runs, so the window reads
  // the file afresh and refuses to open.
  writeLinesCrLf("menuna.dat", {"収入,給料", "食費"});
  main.mnuIkkatu->trigger();
  EXPECT_EQ(main.findChild<RecurringWindow*>(), nullptr);
  EXPECT_EQ(messages, QStringList({"menuna.dat の 2 行目に「,」がありません\n毎月の一括処理の画面を開けません。"}));
  // The refusal is a message only; endedWith stays empty.
  EXPECT_TRUE(endedWith.isEmpty());
}

}  // namespace

TEST_F(RecurringWindowTest, ReadOnlyRefusesAddDeleteAndRunWithOneMessageEach) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
  writeLinesCrLf("ikaktu.txt", {"00,現金,毎月,10,米,02,3000"});
  const QByteArray list = bytesOf("ikaktu.txt");
  const QByteArray month = bytesOf("G002405.D20");
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  w.show();
  // Read-only is switched on after load and show, so loading was still allowed.
  ledger::setReadOnly(book, true);
  int runs = 0;
  QObject::connect(&w, &RecurringWindow::monthRun, [&runs] { ++runs; });

  choose(w.Combo2, 4);
  choose(w.combo3, 1);
  w.Text1->setText("家賃");
  QTest::keyClicks(w.Text2, "80000");
  // A selected row gives the delete a target, so its refusal comes from read-only and not from an
  // empty selection.
  w.List1->setCurrentRow(0);
  // Messages are cleared before each button, so each of add, delete and run must produce exactly
  // the read-only message.
  for (QPushButton* button : {w.Command2, w.sakujo, w.Command1}) {
    messages.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{ledger::kReadOnlyMessage}) << button->objectName().toStdString();
  }
  // Neither the list, the monthRun signal nor either file was touched.
  EXPECT_EQ(itemsOf(w.List1), QStringList({"00,現金,毎月,10,米,02,3000"}));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(bytesOf("ikaktu.txt"), list);
  EXPECT_EQ(bytesOf("G002405.D20"), month);
}

// The list's add and delete are each one action that can be undone and redone.
TEST_F(RecurringWindowTest, AddAndDeleteAreActionsThatCanBeUndone) {
  writeLinesCrLf("ikaktu.txt", {"00,現金,04,10,税金,06,3000"});
  const QByteArray before = bytesOf("ikaktu.txt");
  RecurringWindow w(book);
  ASSERT_TRUE(w.load());
  w.show();
  choose(w.Combo2, 4);
  choose(w.combo3, 1);
  w.Text1->setText("家賃");
  QTest::keyClicks(w.Text2, "80000");
  w.Combo6->setEditText("25");
  QTest::mouseClick(w.Command2, Qt::LeftButton);
  const QByteArray added = bytesOf("ikaktu.txt");
  ASSERT_EQ(added, crlf({"00,現金,04,10,税金,06,3000", "01,銀行,毎月,25,家賃,05,80000"}));
  // The add's undo name is 引去の追加 followed by the item text.
  EXPECT_EQ(ledger::undoName(book), "引去の追加 家賃");

  w.List1->setCurrentRow(0);
  QTest::mouseClick(w.sakujo, Qt::LeftButton);
  EXPECT_EQ(bytesOf("ikaktu.txt"), crlf({"01,銀行,毎月,25,家賃,05,80000"}));
  // The delete's undo name carries the whole removed line.
  EXPECT_EQ(ledger::undoName(book), "引去の削除 00,現金,04,10,税金,06,3000");

  // Two undos walk back the delete, then the add; one redo puts the add back.
  ASSERT_TRUE(ledger::undoLast(book).ok);
  EXPECT_EQ(bytesOf("ikaktu.txt"), added);
  ASSERT_TRUE(ledger::undoLast(book).ok);
  EXPECT_EQ(bytesOf("ikaktu.txt"), before);
  ASSERT_TRUE(ledger::redoNext(book).ok);
  EXPECT_EQ(bytesOf("ikaktu.txt"), added);
}
