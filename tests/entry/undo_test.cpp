// Undo and redo of whole actions: each multi-file action of the fixture book, undone, gives the
// folder before it byte for byte; redone, the folder after it; and undo is refused when a file
// the action wrote was changed since. The "編集" menu of the main window does the same and the
// window shows the restored state.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "common/book.h"
#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "platform/flexgrid.h"

namespace {

// The first file whose bytes differ between two folders.
QString firstDifference(const testbook::Folder& a, const testbook::Folder& b) {
  // The contains check catches a key that is in a but not in b, since value() of a missing key
  // would equal an empty file. The second loop catches files that exist only in b. An empty result
  // means the folders match.
  for (auto it = a.cbegin(); it != a.cend(); ++it)
    if (b.value(it.key()) != it.value() || !b.contains(it.key())) return it.key();
  for (auto it = b.cbegin(); it != b.cend(); ++it)
    if (!a.contains(it.key())) return it.key();
  return QString();
}

}  // namespace

// The parameter is an index into testbook::actions(), so each fixture action runs as its own test
// case.
class UndoActionTest : public DataDirTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    testbook::writeBook(book);
    ledger::forgetListing(book);
  }
  // Looked up again on each call, so the name and run used in a test always belong to the same
  // action.
  testbook::Action action() const { return testbook::actions().at(GetParam()); }
};

TEST_P(UndoActionTest, UndoGivesTheFolderBeforeAndRedoTheFolderAfter) {
  const testbook::Folder before = testbook::snapshot(book);
  ASSERT_TRUE(action().run(book)) << action().name.toStdString();
  const testbook::Folder after = testbook::snapshot(book);
  // Without this, an action that changed nothing would pass the undo check trivially.
  ASSERT_NE(before, after);
  // The action must leave a named step in the journal, or undoLast would have nothing to take
  // back.
  EXPECT_FALSE(ledger::undoName(book).isEmpty());

  const ledger::JournalOutcome u = ledger::undoLast(book);
  ASSERT_TRUE(u.ok) << u.message.toStdString();
  EXPECT_EQ(testbook::snapshot(book), before) << firstDifference(testbook::snapshot(book), before).toStdString();

  const ledger::JournalOutcome r = ledger::redoNext(book);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(testbook::snapshot(book), after) << firstDifference(testbook::snapshot(book), after).toStdString();
}

TEST_P(UndoActionTest, UndoIsRefusedWhenAFileItWroteChangedSince) {
  const testbook::Folder before = testbook::snapshot(book);
  ASSERT_TRUE(action().run(book));
  const testbook::Folder after = testbook::snapshot(book);
  // Change, behind the program's back, the last file (in name order) that the action changed.
  QString changed;
  // Each changed or new file overwrites changed, so the loop ends holding the last one.
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (before.value(it.key()) != it.value() || !before.contains(it.key())) changed = it.key();
  ASSERT_FALSE(changed.isEmpty());
  // Appending a line makes the file's bytes differ from what the action wrote, while the file
  // still holds lines of the same form.
  writeBytes(changed, after.value(changed) + "0531追加,2, 1\r\n");
  const testbook::Folder edited = testbook::snapshot(book);

  const ledger::JournalOutcome u = ledger::undoLast(book);
  EXPECT_FALSE(u.ok);
  // Since the undo is refused, undoName still returns the action's name, and the message names
  // that action and the changed file.
  EXPECT_EQ(u.message, QStringLiteral("「%1」のあとで %2 が変更されているため、元に戻すことはできません。")
                           .arg(ledger::undoName(book), changed));
  // A refused undo must leave every file as the user left it, the hand-edited one included.
  EXPECT_EQ(testbook::snapshot(book), edited);
}

INSTANTIATE_TEST_SUITE_P(EachAction, UndoActionTest, ::testing::Range(0, int(testbook::actions().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           QString n = testbook::actions().at(info.param).name;
                           // Spaces in the action names become underscores in the generated test
                           // names.
                           n.replace(QLatin1Char(' '), QLatin1Char('_'));
                           return n.toStdString();
                         });

class UndoMenuTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    testbook::writeBook(book);
    ledger::forgetListing(book);
  }
  static QStringList gridRow(const MainWindow& w, int r) {
    QStringList cells;
    // Columns 0–5 are the grid's six columns, so the row is compared whole.
    for (int c = 0; c < 6; ++c) cells << w.MSFlexGrid1->textMatrix(r, c);
    return cells;
  }
  // Opens the 編集 menu as a user does, so that its items name the actions.
  static QMenu* editMenu(MainWindow& w) {
    // The title is matched with its &E accelerator; nullptr comes back when no menu has that
    // title.
    for (QAction* a : w.menuBar()->actions())
      if (a->text() == QStringLiteral("編集(&E)")) return a->menu();
    return nullptr;
  }
};

TEST_F(UndoMenuTest, TheEditMenuStandsBetweenFileAndView) {
  MainWindow w(book);
  QStringList titles;
  for (QAction* a : w.menuBar()->actions()) titles << a->text();
  ASSERT_GE(titles.size(), 3);
  EXPECT_EQ(titles.mid(0, 3), (QStringList{"ﾌｧｲﾙ(&F)", "編集(&E)", "表示(&V)"}));
  EXPECT_EQ(w.mnuUndo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(w.mnuRedo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
}

TEST_F(UndoMenuTest, AnEntryFromTheWindowIsUndoneAndRedoneFromTheMenuAndTheGridFollows) {
  MainWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const testbook::Folder before = testbook::snapshot(book);
  const int rowsBefore = w.MSFlexGrid1->rows();

  // An entry in cash on 2026-05-15 as the user makes it.
  w.Combo1->setCurrentIndex(1);
  // Qt emits activated only for a choice made by the user, so the test emits it itself after
  // setCurrentIndex, as a real pick would.
  emit w.Combo1->activated(1);
  w.text4->setText(QStringLiteral("パン"));
  w.Text2->setText(QStringLiteral(" 230"));
  w.recordFromPanel();
  // One new grid row; the new entry shows in row 1, and that row is kept to compare after redo.
  ASSERT_EQ(w.MSFlexGrid1->rows(), rowsBefore + 1);
  const QStringList newRow = gridRow(w, 1);
  const testbook::Folder after = testbook::snapshot(book);
  ASSERT_NE(after, before);

  QMenu* edit = editMenu(w);
  ASSERT_NE(edit, nullptr);
  // The items are labelled when the menu is about to show, so the test emits the signal before
  // reading their texts. Only undo carries the action's name here, and redo is off because nothing
  // has been undone yet.
  emit edit->aboutToShow();
  EXPECT_EQ(w.mnuUndo->text(), "元に戻す(&U): 入力 0515パン");
  EXPECT_TRUE(w.mnuUndo->isEnabled());
  EXPECT_EQ(w.mnuRedo->text(), "やり直し(&R)");
  EXPECT_FALSE(w.mnuRedo->isEnabled());
  emit edit->aboutToHide();

  // The undo must restore the folder and the grid alike, with no message.
  w.mnuUndo->trigger();
  EXPECT_EQ(testbook::snapshot(book), before);
  EXPECT_EQ(w.MSFlexGrid1->rows(), rowsBefore);
  EXPECT_EQ(messages, QStringList{});
  emit edit->aboutToShow();
  EXPECT_EQ(w.mnuRedo->text(), "やり直し(&R): 入力 0515パン");
  emit edit->aboutToHide();

  // The Ctrl+Y sent to the window must reach redo through the menu item's shortcut, and the grid
  // must again show the same row 1.
  QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(testbook::snapshot(book), after);
  EXPECT_EQ(w.MSFlexGrid1->rows(), rowsBefore + 1);
  EXPECT_EQ(gridRow(w, 1), newRow);
}

// An action of another program on the book (here a child process named as the command line) is
// named with its program in the menu, and undone only when the user says yes to the question.
TEST_F(UndoMenuTest, AnotherProgramsActionIsNamedAndUndoneOnlyAfterAsking) {
  MainWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const testbook::Folder before = testbook::snapshot(book);
  // The child process writes to the same book as another program would; the window learns of it
  // only from the book's files.
  const pid_t child = ::fork();
  if (child == 0) {
    // The application name is what the menu and the question show in parentheses as the other
    // program.
    QCoreApplication::setApplicationName(QStringLiteral("quilmo-cli"));
    bool ok = false;
    {
      // The Operation object's scope holds the append, so the action is closed before the child
      // exits. _exit then skips the cleanup of the state the child copied from the test process.
      ledger::Operation op(book, QStringLiteral("入力 0515米"));
      ok = ledger::appendLines(book, QStringLiteral("G002605.D20"), {QStringLiteral("0515米,2, 2000")}).ok;
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child's exit code carries whether the append succeeded, so a failed write stops the test
  // here.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const testbook::Folder after = testbook::snapshot(book);
  ASSERT_NE(after, before);

  QMenu* edit = editMenu(w);
  ASSERT_NE(edit, nullptr);
  emit edit->aboutToShow();
  EXPECT_EQ(w.mnuUndo->text(), "元に戻す(&U): 入力 0515米（quilmo-cli）");
  emit edit->aboutToHide();

  const QString question = QStringLiteral("「入力 0515米」は、ほかのプログラム（quilmo-cli）がこの帳簿に行った操作です。元に戻しますか？");
  // With the answer no, the question is asked once and no file changes.
  answer = false;
  w.mnuUndo->trigger();
  EXPECT_EQ(questions, QStringList{question});
  EXPECT_EQ(testbook::snapshot(book), after);

  // The questions list keeps growing, so a second identical question plus the restored folder show
  // that the yes answer did the undo.
  answer = true;
  w.mnuUndo->trigger();
  EXPECT_EQ(questions, (QStringList{question, question}));
  EXPECT_EQ(testbook::snapshot(book), before);
  EXPECT_EQ(messages, QStringList{});
  emit edit->aboutToShow();
  EXPECT_EQ(w.mnuRedo->text(), "やり直し(&R): 入力 0515米（quilmo-cli）");
  emit edit->aboutToHide();
}

TEST_F(UndoMenuTest, AnEditIsUndoneWhileAnotherAccountIsShownAndThatAccountStaysShown) {
  MainWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(testbook::editTwoYearsBack(book));
  w.Combo2->setCurrentIndex(2);
  // Account index 2 is shown when the undo runs; the undo must neither switch the combo back nor
  // change what row 1 shows.
  w.switchAccount();
  const QStringList shown = gridRow(w, 1);
  w.mnuUndo->trigger();
  EXPECT_EQ(w.Combo2->currentIndex(), 2);
  EXPECT_EQ(gridRow(w, 1), shown);
  // After the undo, the edit is the one offered for redo.
  EXPECT_EQ(ledger::redoName(book), "修正 0503パン");
}

TEST_F(UndoMenuTest, ARefusedUndoIsExplainedAndChangesNothing) {
  MainWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(testbook::editTwoYearsBack(book));
  // Z00 is overwritten behind the program's back, so the undo must be refused and must name that
  // file.
  writeBytes("Z00", "12345\r\n");
  const testbook::Folder edited = testbook::snapshot(book);
  w.mnuUndo->trigger();
  EXPECT_EQ(messages, QStringList{"「修正 0503パン」のあとで Z00 が変更されているため、元に戻すことはできません。"});
  EXPECT_EQ(testbook::snapshot(book), edited);
}

TEST_F(UndoMenuTest, NothingToUndoOnlyBeeps) {
  MainWindow w(book);
  const testbook::Folder before = testbook::snapshot(book);
  w.mnuUndo->trigger();
  w.mnuRedo->trigger();
  // Undo and redo with nothing to do each give one beep and no message.
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(messages, QStringList{});
  EXPECT_EQ(testbook::snapshot(book), before);
}

TEST_F(UndoMenuTest, TheNewMonthSetUpAtStartIsOneActionThatCanBeUndone) {
  const testbook::Folder before = testbook::snapshot(book);
  // Today is set before the window is built, because the month set-up for June runs during
  // construction.
  setToday(2026, 6, 2);
  MainWindow w(book);
  const testbook::Folder after = testbook::snapshot(book);
  EXPECT_TRUE(after.contains("G002606.D20"));
  EXPECT_TRUE(after.contains("G012606.D20"));
  EXPECT_TRUE(after.contains("G022606.D20"));
  // All three new June files are one journal step, so a single undo removes them all.
  EXPECT_EQ(ledger::undoName(book), "起動時の準備");
  ASSERT_TRUE(ledger::undoLast(book).ok);
  EXPECT_EQ(testbook::snapshot(book), before);
}

TEST_F(UndoMenuTest, AnEditWhoseLaterWriteFailsIsTakenBackWholeAndTheWindowSaysSo) {
  MainWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const testbook::Folder before = testbook::snapshot(book);
  ASSERT_EQ(w.MSFlexGrid1->textMatrix(3, 1), "パン");
  const QStringList shown = gridRow(w, 3);
  // The month file is written; the balance file then meets a full disk.
  ledger::setFaultHook([](ledger::WriteStep step, const QString& file) {
    // Only the rename that puts Z00 in place fails; the month file's write still gets through
    // first.
    return !(step == ledger::WriteStep::Rename && file == "Z00");
  });
  w.MSFlexGrid1->setTextMatrix(3, 1, "食パン");
  w.rewriteRow(3);
  // Cleared right after the edit, so writes later in the test do not meet the fault.
  ledger::setFaultHook(nullptr);
  QApplication::processEvents();

  // Although the month file was written, the whole edit was taken back: the folder, the grid row,
  // and the journal, where undoName is empty.
  EXPECT_EQ(testbook::snapshot(book), before);
  EXPECT_EQ(gridRow(w, 3), shown);
  ASSERT_FALSE(messages.isEmpty());
  const QString reason = QStringLiteral("Z00 に書き込めませんでした（ディスクの空きがありません: %1）")
                             .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
  EXPECT_EQ(messages.last(),
            QStringLiteral("「修正 0503食パン」は最後まで保存できなかったため、この操作で変更したファイルをすべて元に戻しました。\n") +
                reason);
  EXPECT_EQ(ledger::undoName(book), "");
}

TEST_F(UndoMenuTest, CtrlZInATextFieldUndoesTheActionUnlessTheFieldHasTypingToTakeBack) {
  MainWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  const testbook::Folder before = testbook::snapshot(book);
  w.Combo1->setCurrentIndex(1);
  emit w.Combo1->activated(1);
  w.text4->setText(QStringLiteral("パン"));
  w.Text2->setText(QStringLiteral(" 230"));
  w.recordFromPanel();
  const testbook::Folder after = testbook::snapshot(book);
  ASSERT_NE(after, before);

  // A field with nothing typed to take back (the entry's own clearing can be taken back in the
  // field, so a fresh text is set).
  w.text4->setText(QString());
  w.text4->setFocus();
  ASSERT_FALSE(w.text4->isUndoAvailable());
  QTest::keyClick(w.text4, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(testbook::snapshot(book), before);
  QTest::keyClick(w.text4, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(testbook::snapshot(book), after);

  // Typing in the field: Ctrl+Z takes back the typing, not the entry.
  QTest::keyClicks(w.text4, "ab");
  QTest::keyClick(w.text4, Qt::Key_Z, Qt::ControlModifier);
  // After typing "ab", Ctrl+Z stays in the field and takes back typing, while the book stays as it
  // was after the entry.
  EXPECT_NE(w.text4->text(), QStringLiteral("ab"));
  EXPECT_EQ(testbook::snapshot(book), after);
}
