// The settings, help and version windows: their controls, their wiring to the saves, and how the
// main window opens them.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "settings/aboutwindow.h"
#include "settings/helpwindow.h"
#include "settings/optionswindow.h"
#include "settings/settings_logic.h"

namespace {

// Collects every row's text in row order, so a whole list can be compared in one expectation; an
// empty list gives an empty QStringList.
QStringList itemsOf(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
  return items;
}

// Same as the list overload, for combo box entries in index order.
QStringList itemsOf(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
  return items;
}

}  // namespace

// Each test starts from two accounts, a sixteen-line menu and a sixteen-line budget that gives
// every category 1000.
class SettingsWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金"), QStringLiteral("カード")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    QStringList budget;
    // The budget name is the text before the first comma of each menu line, so a menu line
    // "収入,..." becomes "収入,1000"; a line without a comma would be kept whole.
    for (const QString& l : sixteenLineMenu()) budget.append(l.section(QLatin1Char(','), 0, 0) + QStringLiteral(",1000"));
    writeLinesCrLf(QStringLiteral("yosan.d20"), budget);
  }
};

TEST_F(SettingsWindowTest, ControlsAndTheirFixedTexts) {
  OptionsWindow w(book);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("ｵﾌﾟｼｮﾝ"));
  EXPECT_FALSE(w.isModal());
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  ASSERT_EQ(w.SSTab1->count(), 3);
  EXPECT_EQ(w.SSTab1->tabText(0), QStringLiteral("口座名登録"));
  EXPECT_EQ(w.SSTab1->tabText(1), QStringLiteral("項目名登録"));
  EXPECT_EQ(w.SSTab1->tabText(2), QStringLiteral("予算設定"));
  EXPECT_EQ(w.SSTab1->currentIndex(), 0);
  // Looks the widgets up by object name, so renaming an object name fails here even while the
  // member pointer still works.
  for (const char* name : {"SSTab1", "Text1", "Text2", "Text3", "Command1", "Command2", "Command3", "List1", "Label1",
                           "Label2", "Label3", "Label5", "cmdOK"})
    EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  // All three save buttons share the same caption; only their object names tell them apart.
  for (QPushButton* b : {w.Command1, w.Command2, w.Command3}) EXPECT_EQ(b->text(), QStringLiteral("登録"));
  EXPECT_EQ(w.cmdOK->text(), QStringLiteral("閉じる"));
  EXPECT_EQ(w.Label3->text(), QStringLiteral("各行の最初が、項目名、それ以降が、品名です。"));
  EXPECT_EQ(w.Label5->text(), QStringLiteral("口座関係は設定不要"));
}

// loaded() is false until the first show(), so the boxes are filled when the window is shown, not
// when it is built.
TEST_F(SettingsWindowTest, BoxesAreLoadedAtTheFirstShowingOnly) {
  OptionsWindow w(book);
  EXPECT_FALSE(w.loaded());
  EXPECT_TRUE(w.Text1->toPlainText().isEmpty());
  w.show();
  EXPECT_TRUE(w.loaded());
  EXPECT_EQ(w.Text1->toPlainText(), QStringLiteral("普通預金\nカード\n"));
  EXPECT_EQ(w.Text2->toPlainText(), sixteenLineMenu().join(QLatin1Char('\n')) + QLatin1Char('\n'));
  EXPECT_EQ(itemsOf(w.List1).size(), 16);
  EXPECT_EQ(itemsOf(w.List1).first(), QStringLiteral("収入"));
  // The budget box shows only the amounts, one per line; the category names stay in the file and
  // are not displayed.
  EXPECT_EQ(w.Text3->toPlainText(), QString(QStringLiteral("1000\n")).repeated(16));
  EXPECT_EQ(w.Label2->text(), QStringLiteral("行数は16に固定.1行目の収入、15行目、16行目の口座関連の項目名は変更しないでください."));
  // isVisibleTo checks Label1 against the dialog itself, which is shown here, so a false result
  // means the label is hidden.
  EXPECT_FALSE(w.Label1->isVisibleTo(&w));

  // Coming back to the window leaves the boxes as the user left them.
  w.Text1->setPlainText(QStringLiteral("編集中\n"));
  // The file changes on disk after the first load; the second show below must not reread it, or
  // the user's edit would be lost.
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("別の内容")});
  w.hide();
  w.show();
  EXPECT_EQ(w.Text1->toPlainText(), QStringLiteral("編集中\n"));
}

TEST_F(SettingsWindowTest, LoadFailuresShowInLabel1) {
  // The second menu line has no comma, so loading reports it, and List1 holds only the name from
  // the first line.
  writeLinesCrLf(QStringLiteral("menuna.dat"), {QStringLiteral("収入,給料"), QStringLiteral("食費")});
  OptionsWindow w(book);
  w.show();
  EXPECT_TRUE(w.Label1->isVisibleTo(&w));
  EXPECT_EQ(w.Label1->text(), QStringLiteral("menuna.dat（項目、品目ﾃﾞｰﾀがありません)"));
  EXPECT_EQ(itemsOf(w.List1), QStringList{QStringLiteral("収入")});
  // The budget cannot be saved against an incomplete category list.
  QTest::mouseClick(w.Command3, Qt::LeftButton);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(bytesOf(QStringLiteral("yosan.d20")).count('\n'), 16);
}

TEST_F(SettingsWindowTest, RegisterButtonsSaveTheirBoxes) {
  OptionsWindow w(book);
  w.show();

  w.Text1->setPlainText(QStringLiteral("普通預金\nカード\n定期預金\n"));
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")),
            crlf({QStringLiteral("普通預金"), QStringLiteral("カード"), QStringLiteral("定期預金")}));
  // Adding a third account also creates its own files numbered 03, a Z file and a month file
  // holding a zero carry-over line.
  EXPECT_EQ(bytesOf(QStringLiteral("Z03")), QByteArray(" 0 \r\n"));
  EXPECT_EQ(bytesOf(QStringLiteral("G032405.D20")), crlf({QStringLiteral("0501繰越,1, 0")}));
  EXPECT_FALSE(w.Label1->isVisibleTo(&w));
  EXPECT_TRUE(messages.isEmpty());

  QStringList menu = sixteenLineMenu();
  menu[1] = QStringLiteral("食費,米,パン,卵");
  w.Text2->setPlainText(menu.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  QTest::mouseClick(w.Command2, Qt::LeftButton);
  EXPECT_EQ(bytesOf(QStringLiteral("menuna.dat")), crlf(menu));
  // A successful menu save replaces the row-count note in Label2 with the saved text.
  EXPECT_EQ(w.Label2->text(), settings::kMenuSaved);

  // Only two amounts are entered, so the saved budget has two lines, each paired with the category
  // name at the same row of the menu just saved (収入, then the edited 食費).
  w.Text3->setPlainText(QStringLiteral("250000\n60000\n"));
  QTest::mouseClick(w.Command3, Qt::LeftButton);
  EXPECT_EQ(bytesOf(QStringLiteral("yosan.d20")), crlf({QStringLiteral("収入,250000"), QStringLiteral("食費,60000")}));
  EXPECT_TRUE(messages.isEmpty());
  // None of the three successful saves beeps.
  EXPECT_EQ(beeps, 0);
}

TEST_F(SettingsWindowTest, RefusalsBeepAndShowTheirTextWithNothingWritten) {
  OptionsWindow w(book);
  w.show();
  const QByteArray accounts = bytesOf(QStringLiteral("口座名.dat"));
  const QByteArray menu = bytesOf(QStringLiteral("menuna.dat"));

  QStringList many;
  // Thirty-one accounts are one more than the thirty the window accepts.
  for (int i = 1; i <= 31; ++i) many.append(QStringLiteral("口座%1").arg(i));
  w.Text1->setPlainText(many.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_TRUE(w.Label1->isVisibleTo(&w));
  EXPECT_EQ(w.Label1->text(), QStringLiteral("口座数は 30以下にしてください"));
  EXPECT_EQ(beeps, 1);

  w.Text1->setPlainText(QStringLiteral("普通預金\nA,B\n"));
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_EQ(w.Label1->text(), QStringLiteral("2行目の口座名「A,B」に「,」（カンマ）は使えません"));
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), accounts);
  // No Z03 file exists, so a refused save creates no per-account files.
  EXPECT_FALSE(exists(QStringLiteral("Z03")));

  QString fifteen = sixteenLineMenu().join(QLatin1Char('\n'));  // the 16th line without its line break
  // Without a final line break the sixteenth line is not counted, so the window reports 15.
  w.Text2->setPlainText(fifteen);
  QTest::mouseClick(w.Command2, Qt::LeftButton);
  EXPECT_EQ(w.Label2->text(), QStringLiteral("行数は16にしてください(現在 15)"));
  // The beep count is cumulative: the two account refusals made 1 and 2, and this menu refusal
  // makes 3.
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(bytesOf(QStringLiteral("menuna.dat")), menu);

  // A successful save replaces the refusal text.
  w.Text2->setPlainText(fifteen + QLatin1Char('\n'));
  QTest::mouseClick(w.Command2, Qt::LeftButton);
  EXPECT_EQ(w.Label2->text(), settings::kMenuSaved);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsWindowTest, MainWindowOpensOneSettingsWindowAndShowsANewAccountOnReturn) {
  MainWindow main(book);
  main.show();
  // Combo2 lists 現金 first, then the accounts in the file's order.
  EXPECT_EQ(itemsOf(main.Combo2), (QStringList{QStringLiteral("現金"), QStringLiteral("普通預金"), QStringLiteral("カード")}));
  ASSERT_TRUE(main.mnuOptions->isEnabled());
  main.mnuOptions->trigger();
  auto* w = main.findChild<OptionsWindow*>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  // The opened window carries the quilmoWindow property that the main window sets on its child
  // windows.
  EXPECT_TRUE(w->property("quilmoWindow").toBool());
  main.mnuOptions->trigger();
  // A second trigger reuses the open window instead of creating another.
  EXPECT_EQ(main.findChildren<OptionsWindow*>().size(), 1);

  w->Text1->setPlainText(w->Text1->toPlainText() + QStringLiteral("定期預金\n"));
  QTest::mouseClick(w->Command1, Qt::LeftButton);
  // Until activate() runs, the combo still shows the old accounts; activating the main window
  // rereads them.
  main.activate();  // what returning to the main window does
  EXPECT_EQ(itemsOf(main.Combo2), (QStringList{QStringLiteral("現金"), QStringLiteral("普通預金"),
                                              QStringLiteral("カード"), QStringLiteral("定期預金")}));

  // "閉じる" unloads the window; the next opening reads the files again.
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  // After 閉じる the old object may remain as a hidden child, so the next window is found by its
  // visibility.
  EXPECT_FALSE(w->isVisible());
  main.mnuOptions->trigger();
  OptionsWindow* again = nullptr;
  for (OptionsWindow* o : main.findChildren<OptionsWindow*>())
    if (o->isVisible()) again = o;
  ASSERT_NE(again, nullptr);
  // A different object proves that the window was rebuilt, and its box was loaded from the saved
  // file.
  EXPECT_NE(again, w);
  EXPECT_EQ(again->Text1->toPlainText(), QStringLiteral("普通預金\nカード\n定期預金\n"));
}

// ---- Version window ----

class AboutWindowTest : public DataDirTest {};

TEST_F(AboutWindowTest, TextsAndButtons) {
  AboutWindow about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報 "));
  EXPECT_EQ(about.lblTitle->objectName(), QStringLiteral("lblTitle"));
  EXPECT_EQ(about.lblTitle->text(), QStringLiteral("quilmo v1.5"));
  EXPECT_EQ(about.cmdOK->objectName(), QStringLiteral("cmdOK"));
  EXPECT_EQ(about.cmdOK->text(), QStringLiteral("OK"));
  EXPECT_TRUE(about.cmdOK->isDefault());
  EXPECT_TRUE(about.isModal());
  EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
  // Equal minimum and maximum sizes keep the dialog from being resized.
  EXPECT_EQ(about.minimumSize(), about.maximumSize());  // fixed size
}

TEST_F(AboutWindowTest, EnterAndEscCloseIt) {
  // Each key gets a fresh window, because the previous one has already closed.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    AboutWindow about;
    about.show();
    ASSERT_TRUE(about.isVisible());
    QTest::keyClick(&about, key);
    EXPECT_FALSE(about.isVisible()) << key;
  }
}

TEST_F(AboutWindowTest, MainWindowShowsItModalAndCentred) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {});
  writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
  MainWindow main(book);
  main.show();
  ASSERT_TRUE(main.mnuHelpAbout->isEnabled());
  QString seenTitle;
  QWidget* seenParent = nullptr;
  bool seenMarked = false;
  QPoint centreOffset;
  // trigger() blocks in the modal dialog's event loop, so this zero-delay timer runs while the
  // dialog is open. It records what it sees and presses Return to end the loop.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    seenTitle = modal->windowTitle();
    seenParent = modal->parentWidget();
    seenMarked = modal->property("quilmoWindow").toBool();
    centreOffset = modal->frameGeometry().center() - main.frameGeometry().center();
    QTest::keyClick(modal, Qt::Key_Return);
  });
  main.mnuHelpAbout->trigger();  // returns once the window is closed
  EXPECT_EQ(seenTitle, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報 "));
  EXPECT_EQ(seenParent, &main);
  EXPECT_TRUE(seenMarked);
  // A tolerance of two pixels allows for rounding when centring over the main window's frame.
  EXPECT_LE(centreOffset.manhattanLength(), 2);
  // After trigger() returns, no modal widget is left active.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ---- Help window ----

class HelpWindowTest : public DataDirTest {
 protected:
  // The help tests need only an empty account file and a valid menu for the main window to open.
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf(QStringLiteral("口座名.dat"), {});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
  }
  // Returns the first HelpWindow child of the main window, or null if the menu action created
  // none.
  HelpWindow* openHelp(MainWindow& main) {
    main.mnuhlp->trigger();
    return main.findChild<HelpWindow*>();
  }
};

TEST_F(HelpWindowTest, ShowsTheBuiltInHelpWithoutAHelpFile) {
  MainWindow main(book);
  main.show();
  ASSERT_TRUE(main.mnuhlp->isEnabled());
  HelpWindow* help = openHelp(main);
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->showsHelpFile());
  const QString text = help->helpBrowser->toPlainText();
  // On failure, the message prints the first 40 characters of the shown text.
  EXPECT_TRUE(text.startsWith(QStringLiteral("QUILMO Ver 1.5 ヘルプ"))) << text.left(40).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("データフォルダをフォルダごとコピー")));
  EXPECT_TRUE(messages.isEmpty());
  // A second "ヘルプ" raises the open window.
  main.mnuhlp->trigger();
  EXPECT_EQ(main.findChildren<HelpWindow*>().size(), 1);
}

TEST_F(HelpWindowTest, ShowsTheDataFoldersHelpFile) {
  // The help file is written as CP932; because it is HTML, only its rendered paragraph text
  // appears.
  writeCp932(QStringLiteral("quilmo15.hlp"), QStringLiteral("<html><body><p>わが家のメモ</p></body></html>"));
  MainWindow main(book);
  main.show();
  HelpWindow* help = openHelp(main);
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->showsHelpFile());
  EXPECT_EQ(help->helpBrowser->toPlainText(), QStringLiteral("わが家のメモ"));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(HelpWindowTest, PlainTextHelpFileIsShownAsText) {
  // The "<" survives literally and the CR LF becomes a single line feed, which shows the file was
  // taken as plain text.
  writeCp932(QStringLiteral("quilmo15.hlp"), QStringLiteral("1行目 a<b\r\n2行目"));
  HelpWindow help(book);
  // loadHelp returns an empty string when the file was read and shown.
  EXPECT_TRUE(help.loadHelp().isEmpty());
  EXPECT_EQ(help.helpBrowser->toPlainText(), QStringLiteral("1行目 a<b\n2行目"));
}

TEST_F(HelpWindowTest, AnUnreadableHelpFileGetsAMessage) {
  // These bytes are rejected by the CP932 read, which triggers the message and the built-in help.
  writeBytes(QStringLiteral("quilmo15.hlp"), QByteArray("\x82"));
  MainWindow main(book);
  main.show();
  HelpWindow* help = openHelp(main);
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->showsHelpFile());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QStringLiteral("ヘルプファイルを読めません: quilmo15.hlp にShift-JIS(CP932)でない文字があります\n"
                                        "組み込みのヘルプを表示します。"));
  EXPECT_TRUE(help->helpBrowser->toPlainText().startsWith(QStringLiteral("QUILMO Ver 1.5 ヘルプ")));
}

// Files are captured before read-only mode is turned on, so the comparisons below prove that
// nothing was written.
TEST_F(SettingsWindowTest, ReadOnlyRefusesEverySaveWithOneMessage) {
  const QByteArray accounts = bytesOf(QStringLiteral("口座名.dat"));
  const QByteArray menu = bytesOf(QStringLiteral("menuna.dat"));
  const QByteArray budget = bytesOf(QStringLiteral("yosan.d20"));
  ledger::setReadOnly(book, true);
  OptionsWindow w(book);
  w.show();
  // The account box is changed so that Command1 would write something if the save were allowed.
  w.Text1->setPlainText(w.Text1->toPlainText() + QStringLiteral("定期預金\n"));
  for (QPushButton* save : {w.Command1, w.Command2, w.Command3}) {
    // Clearing the messages before each button checks that each refusal gives exactly one message.
    messages.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{ledger::kReadOnlyMessage}) << save->objectName().toStdString();
  }
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), accounts);
  EXPECT_EQ(bytesOf(QStringLiteral("menuna.dat")), menu);
  EXPECT_EQ(bytesOf(QStringLiteral("yosan.d20")), budget);
}

// Each save of the settings window is one action that the main window's menu can undo.
TEST_F(SettingsWindowTest, EachSaveIsOneActionThatCanBeUndone) {
  OptionsWindow w(book);
  w.show();
  const QByteArray accountsBefore = bytesOf(QStringLiteral("口座名.dat"));
  w.Text1->setPlainText(QStringLiteral("普通預金\nカード\n財布\n"));
  // Calls the click handler directly, without simulating a mouse click.
  w.Command1_Click();
  ASSERT_TRUE(exists(QStringLiteral("Z03")));
  EXPECT_EQ(ledger::undoName(book), QStringLiteral("口座名の保存"));
  ASSERT_TRUE(ledger::undoLast(book).ok);
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), accountsBefore);
  // The undo also removes the files the save created for the new account, leaving only the three
  // original files.
  EXPECT_EQ(fileNames(), (QStringList{QStringLiteral("menuna.dat"), QStringLiteral("yosan.d20"),
                                      QStringLiteral("口座名.dat")}));
}

// An undo from the main window's menu shows the restored list in the open settings window.
TEST_F(SettingsWindowTest, AnUndoFromTheMainWindowReloadsTheOpenSettingsWindow) {
  writeLinesCrLf(QStringLiteral("Z00"), {QStringLiteral(" 0 ")});
  MainWindow main(book);
  // The main window is never shown, yet the settings window it opens has already loaded its boxes.
  main.mnuOptions->trigger();
  OptionsWindow* w = main.findChild<OptionsWindow*>();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->loaded());
  const QString shown = w->Text1->toPlainText();
  w->Text1->setPlainText(QStringLiteral("普通預金\nカード\n財布\n"));
  w->Command1_Click();
  ASSERT_EQ(ledger::undoName(book), QStringLiteral("口座名の保存"));
  main.mnuUndo->trigger();
  // The undo reloads the open window from the restored file, replacing the typed list with what
  // was shown before.
  EXPECT_EQ(w->Text1->toPlainText(), shown);
  // Reloading after an undo raises no message.
  EXPECT_EQ(messages, QStringList{});
}
