// The operation journal: one action's changes are all kept or all taken back, after a crash as
// after a failed write, and a finished action can be undone and redone.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

using namespace ledger;

namespace {

using Folder = QMap<QString, QByteArray>;

}  // namespace

class JournalTest : public DataDirTest {
 protected:
  void TearDown() override {
    setFaultHook(nullptr);
    setReadOnly(book, false);
    DataDirTest::TearDown();
  }

  // The data files of the folder with their bytes (the journal folder left out).
  Folder folder() const {
    Folder f;
    for (const QString& n : fileNames()) f.insert(n, bytesOf(n));
    return f;
  }

  QStringList records() const { return QDir(path(kJournalFolder)).entryList(QDir::Files, QDir::Name); }

  // Runs `body` in a child process that ends without finishing anything (as a kill would).
  static void inKilledChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
  }

  void writeThreeFiles() {
    writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
    writeLinesCrLf("Z00", {" 1000 "});
    writeLinesCrLf("file.tmp", {"old"});
  }

  // An action that changes one file, creates one and removes one.
  void changeThree() {
    Operation op(book, QStringLiteral("入力 0510パン"));
    ASSERT_TRUE(writeLines(book, "G002405.D20", {"0501繰越,1,1000", "0510パン,2, 198"}).ok);
    ASSERT_TRUE(writeLines(book, "G012405.D20", {"0501繰越,1,0"}).ok);
    ASSERT_TRUE(removeFile(book, "file.tmp"));
  }
};

TEST_F(JournalTest, UndoGivesBackTheFolderBeforeAndRedoTheFolderAfter) {
  writeThreeFiles();
  const Folder before = folder();
  changeThree();
  const Folder after = folder();
  ASSERT_NE(before, after);
  EXPECT_EQ(records(), QStringList{"00000001.op"});
  EXPECT_EQ(undoName(book), "入力 0510パン");
  EXPECT_EQ(redoName(book), "");

  const JournalOutcome u = undoLast(book);
  EXPECT_TRUE(u.ok);
  EXPECT_TRUE(u.changed);
  EXPECT_EQ(u.action, "入力 0510パン");
  EXPECT_EQ(u.message, "");
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(undoName(book), "");
  EXPECT_EQ(redoName(book), "入力 0510パン");

  const JournalOutcome r = redoNext(book);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(folder(), after);
  EXPECT_EQ(undoName(book), "入力 0510パン");
  EXPECT_EQ(redoName(book), "");
}

// An undo or redo whose files are all in place but whose record could not take its final name
// is finished all the same: nothing is left running for the next start to reverse, and the next
// undo or redo is not refused.
TEST_F(JournalTest, AFailedFinalRenameOfAnUndoOrRedoLeavesNothingToReverse) {
  writeThreeFiles();
  const Folder before = folder();
  changeThree();
  const Folder after = folder();
  for (const char* finalState : {".undone", ".op"}) {
    SCOPED_TRACE(finalState);
    const bool redo = QString(finalState) == ".op";
    setFaultHook([finalState](WriteStep step, const QString& file) {
      return !(step == WriteStep::Rename && file.startsWith(".quilmo/") && file.endsWith(finalState));
    });
    const JournalOutcome o = redo ? redoNext(book) : undoLast(book);
    setFaultHook(nullptr);
    EXPECT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(folder(), redo ? after : before);
    for (const QString& r : records()) EXPECT_FALSE(r.endsWith(".undoing") || r.endsWith(".redoing")) << r.toStdString();
    // The next start takes nothing back.
    const JournalOutcome recovered = recoverInterrupted(book);
    EXPECT_FALSE(recovered.changed);
    EXPECT_EQ(folder(), redo ? after : before);
    if (!redo) {
      // The record that could not be named undone cannot be redone; set the book up again.
      EXPECT_EQ(redoName(book), "");
      changeThree();
      ASSERT_TRUE(undoLast(book).ok);
    }
  }
}

// Upkeep (saving the balance the grid shows) whose folder flush fails at its end leaves no record
// running: one left would put its "before" bytes back at the next start, over what later actions
// wrote.
TEST_F(JournalTest, AnUpkeepWhoseFinalFlushFailsLeavesNothingForTheNextStartToPutBack) {
  writeThreeFiles();
  {
    Operation op(book, QStringLiteral("残高の保存"), OperationKind::Upkeep);
    ASSERT_TRUE(writeLines(book, "Z00", {" 900 "}).ok);
    setFaultHook([](WriteStep step, const QString& file) { return !(step == WriteStep::Flush && file == "."); });
  }
  setFaultHook(nullptr);
  EXPECT_TRUE(interruptedActions(book).isEmpty());
  EXPECT_FALSE(recoverInterrupted(book).changed);
  EXPECT_EQ(bytesOf("Z00"), crlf({" 900 "}));
  {
    Operation op(book, QStringLiteral("入力 0510パン"));
    ASSERT_TRUE(writeLines(book, "Z00", {" 800 "}).ok);
  }
  EXPECT_FALSE(recoverInterrupted(book).changed);
  EXPECT_EQ(bytesOf("Z00"), crlf({" 800 "}));
}

// The change count, by which a window knows whether to read the files again: moved by every file
// an action, an undo or a redo writes or removes; not by a write that changes nothing, nor by
// one that is refused.
TEST_F(JournalTest, TheChangeCountMovesWithEveryChangeAndOnlyThen) {
  writeThreeFiles();
  const quint64 start = changeCount(book);
  changeThree();  // two files written, one removed
  EXPECT_EQ(changeCount(book), start + 3);
  {
    Operation op(book, QStringLiteral("同じ内容"));
    ASSERT_TRUE(writeLines(book, "G012405.D20", {"0501繰越,1,0"}).ok);
  }
  EXPECT_EQ(changeCount(book), start + 3);
  ASSERT_TRUE(undoLast(book).ok);
  const quint64 undone = changeCount(book);
  EXPECT_GT(undone, start + 3);
  ASSERT_TRUE(redoNext(book).ok);
  EXPECT_GT(changeCount(book), undone);
  const quint64 redone = changeCount(book);
  setReadOnly(book, true);
  {
    Operation op(book, QStringLiteral("読み取り専用"));
    EXPECT_FALSE(writeLines(book, "G012405.D20", {"0501繰越,1,5"}).ok);
  }
  EXPECT_EQ(changeCount(book), redone);
  // Another book's count is its own.
  QTemporaryDir other;
  EXPECT_EQ(changeCount(Book::at(other.path())), 0u);
}

TEST_F(JournalTest, UndoIsRefusedWhenAFileWasChangedSince) {
  writeThreeFiles();
  changeThree();
  writeLinesCrLf("G012405.D20", {"0501繰越,1,0", "0512米,2, 980"});  // another program, or a write outside any action
  const Folder changed = folder();
  const JournalOutcome u = undoLast(book);
  EXPECT_FALSE(u.ok);
  EXPECT_FALSE(u.changed);
  EXPECT_EQ(u.message, "「入力 0510パン」のあとで G012405.D20 が変更されているため、元に戻すことはできません。");
  EXPECT_EQ(folder(), changed);
  EXPECT_EQ(undoName(book), "入力 0510パン");
}

TEST_F(JournalTest, AFileTheOperationDidNotTouchMayChangeFreely) {
  writeThreeFiles();
  const Folder before = folder();
  changeThree();
  writeLinesCrLf("yosan.d20", {"食費,30000"});
  ASSERT_TRUE(undoLast(book).ok);
  Folder expected = before;
  expected.insert("yosan.d20", crlf({"食費,30000"}));
  EXPECT_EQ(folder(), expected);
}

TEST_F(JournalTest, UndoIsRefusedWhenAChangedFileWasEditedSince) {
  writeThreeFiles();
  changeThree();
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
  const Folder changed = folder();
  const JournalOutcome u = undoLast(book);
  EXPECT_FALSE(u.ok);
  EXPECT_EQ(u.message, "「入力 0510パン」のあとで G002405.D20 が変更されているため、元に戻すことはできません。");
  EXPECT_EQ(folder(), changed);
}

TEST_F(JournalTest, RedoIsRefusedWhenAFileWasChangedAfterTheUndo) {
  writeThreeFiles();
  changeThree();
  ASSERT_TRUE(undoLast(book).ok);
  writeLinesCrLf("G012405.D20", {"0501繰越,1,5"});  // created again by someone else
  const Folder changed = folder();
  const JournalOutcome r = redoNext(book);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "「入力 0510パン」のあとで G012405.D20 が変更されているため、やり直すことはできません。");
  EXPECT_EQ(folder(), changed);
  EXPECT_EQ(redoName(book), "入力 0510パン");
}

TEST_F(JournalTest, AnOperationCutShortIsTakenBackAtTheNextStartWithOneMessage) {
  writeThreeFiles();
  const Folder before = folder();
  inKilledChild([this] {
    Operation op(book, QStringLiteral("入力 0510パン"));
    writeLines(book, "G002405.D20", {"0501繰越,1,1000", "0510パン,2, 198"});
    writeLines(book, "G012405.D20", {"0501繰越,1,0"});
    ::_exit(0);  // ends before the operation ends
  });
  ASSERT_NE(folder(), before);
  EXPECT_EQ(records(), QStringList{"00000001.open"});

  const JournalOutcome r = recoverInterrupted(book);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.action, "入力 0510パン");
  EXPECT_EQ(r.message,
            "前回、「入力 0510パン」の途中でプログラムが終了しました。この操作を取り消し、データを操作の前の状態に戻しました。");
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(records(), QStringList{});
  EXPECT_EQ(undoName(book), "");
  // A second start finds nothing to do.
  EXPECT_EQ(recoverInterrupted(book).message, "");
}

TEST_F(JournalTest, AnOperationCutShortBeforeItChangedAnythingNeedsNoMessage) {
  writeThreeFiles();
  const Folder before = folder();
  inKilledChild([this] {
    Operation op(book, QStringLiteral("入力 0510パン"));
    willChange(book, {"G002405.D20", "Z00"});
    ::_exit(0);
  });
  EXPECT_EQ(records(), QStringList{"00000001.open"});
  const JournalOutcome r = recoverInterrupted(book);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(records(), QStringList{});
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheActionBeforeAnyFileChanges) {
  writeThreeFiles();
  writeBytes(".quilmo", "not a folder");  // the journal folder cannot be made
  const Folder before = folder();
  {
    Operation op(book, QStringLiteral("入力 0510パン"));
    const WriteResult w = writeLines(book, "G002405.D20", {"0501繰越,1,1000", "0510パン,2, 198"});
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, QStringLiteral("操作の記録（.quilmo フォルダー）に書き込めないため、G002405.D20 を変更しませんでした（そのフォルダーがありません: %1）")
                           .arg(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
        << w.error.toStdString();
    // The rest of the action is refused too.
    EXPECT_FALSE(writeLines(book, "Z00", {" 1198 "}).ok);
    EXPECT_TRUE(op.failed());
  }
  EXPECT_EQ(folder(), before);
}

TEST_F(JournalTest, AFullDiskForTheJournalStopsTheActionWithItsReason) {
  writeThreeFiles();
  const Folder before = folder();
  setFaultHook([](WriteStep step, const QString& file) {
    return !(step == WriteStep::Write && file.startsWith(".quilmo/"));
  });
  {
    Operation op(book, QStringLiteral("入力 0510パン"));
    const WriteResult w = writeLines(book, "G012405.D20", {"0501繰越,1,0"});
    EXPECT_EQ(w.error,
              QStringLiteral("操作の記録（.quilmo フォルダー）に書き込めないため、G012405.D20 を変更しませんでした（ディスクの空きがありません: %1）")
                  .arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
  }
  EXPECT_EQ(folder(), before);
}

TEST_F(JournalTest, AFailedWriteTakesBackEveryChangeOfTheOperation) {
  writeThreeFiles();
  const Folder before = folder();
  setFaultHook([](WriteStep step, const QString& file) { return !(step == WriteStep::Rename && file == "Z00"); });
  {
    Operation op(book, QStringLiteral("入力 0510パン"));
    EXPECT_TRUE(writeLines(book, "G002405.D20", {"0501繰越,1,1000", "0510パン,2, 198"}).ok);
    EXPECT_TRUE(writeLines(book, "G012405.D20", {"0501繰越,1,0"}).ok);
    EXPECT_FALSE(writeLines(book, "Z00", {" 802 "}).ok);
    EXPECT_FALSE(writeLines(book, "file.tmp", {"new"}).ok);  // refused: the operation has failed
  }
  setFaultHook(nullptr);
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(records(), QStringList{});
  EXPECT_EQ(undoName(book), "");
}

TEST_F(JournalTest, RollbackTakesBackWhatWasWritten) {
  writeThreeFiles();
  const Folder before = folder();
  {
    Operation op(book, QStringLiteral("入力 0510パン"));
    writeLines(book, "G002405.D20", {"x"});
    writeLines(book, "G012405.D20", {"y"});
    op.rollback();
  }
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(records(), QStringList{});
}

// When taking back a failed action fails too, its record stays for the next start, which then
// finishes the job.
TEST_F(JournalTest, AnActionThatCannotBeTakenBackKeepsItsRecordForTheNextStart) {
  writeThreeFiles();
  const Folder before = folder();
  int renamesOfMonth = 0;
  setFaultHook([&renamesOfMonth](WriteStep step, const QString& file) {
    if (step != WriteStep::Rename) return true;
    if (file == "Z00") return false;                          // the action's second write fails
    return !(file == "G002405.D20" && ++renamesOfMonth > 1);  // and so does putting the month back
  });
  {
    Operation op(book, QStringLiteral("入力 0510パン"));
    ASSERT_TRUE(writeLines(book, "G002405.D20", {"0501繰越,1,1000", "0510パン,2, 198"}).ok);
    EXPECT_FALSE(writeLines(book, "Z00", {" 802 "}).ok);
  }
  setFaultHook(nullptr);
  EXPECT_NE(folder(), before);
  ASSERT_EQ(records(), QStringList{"00000001.open"});
  const JournalOutcome o = recoverInterrupted(book);
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(records(), QStringList{});
}

TEST_F(JournalTest, WritesThatChangeNoByteAreNotAnOperation) {
  writeThreeFiles();
  {
    Operation op(book, QStringLiteral("残高"));
    EXPECT_TRUE(writeLines(book, "Z00", {" 1000 "}).ok);
  }
  EXPECT_EQ(records(), QStringList{});
  EXPECT_EQ(undoName(book), "");
}

TEST_F(JournalTest, AnOperationOpenedInsideAnotherJoinsIt) {
  writeThreeFiles();
  const Folder before = folder();
  {
    Operation outer(book, QStringLiteral("修正 0503パン"));
    {
      Operation inner(book, QStringLiteral("内側"));
      writeLines(book, "G002405.D20", {"0501繰越,1,1000", "0503食パン,2, 250"});
    }
    EXPECT_TRUE(operationRunning(book));
    writeLines(book, "Z00", {" 750 "});
  }
  EXPECT_FALSE(operationRunning(book));
  EXPECT_EQ(records(), QStringList{"00000001.op"});
  EXPECT_EQ(undoName(book), "修正 0503パン");
  ASSERT_TRUE(undoLast(book).ok);
  EXPECT_EQ(folder(), before);
}

TEST_F(JournalTest, UndoGoesBackOneOperationAtATimeAndRedoForwardInOrder) {
  writeLinesCrLf("Z00", {"0"});
  QList<Folder> states = {folder()};
  for (int i = 1; i <= 3; ++i) {
    Operation op(book, QStringLiteral("操作%1").arg(i));
    writeLines(book, "Z00", {QString::number(i)});
    writeLines(book, QStringLiteral("G00240%1.D20").arg(i), {"x"});
  }
  const Folder last = folder();
  ASSERT_TRUE(undoLast(book).ok);
  ASSERT_TRUE(undoLast(book).ok);
  EXPECT_EQ(undoName(book), "操作1");
  EXPECT_EQ(redoName(book), "操作2");
  EXPECT_EQ(textOf("Z00"), "1\r\n");
  ASSERT_TRUE(redoNext(book).ok);
  EXPECT_EQ(redoName(book), "操作3");
  ASSERT_TRUE(redoNext(book).ok);
  EXPECT_EQ(folder(), last);
  ASSERT_TRUE(undoLast(book).ok);
  ASSERT_TRUE(undoLast(book).ok);
  ASSERT_TRUE(undoLast(book).ok);
  EXPECT_EQ(folder(), states.first());
  EXPECT_EQ(undoLast(book).message, "元に戻す操作はありません");
}

TEST_F(JournalTest, ANewOperationAfterAnUndoDropsWhatCouldBeRedone) {
  writeThreeFiles();
  changeThree();
  ASSERT_TRUE(undoLast(book).ok);
  {
    Operation op(book, QStringLiteral("予算の保存"));
    writeLines(book, "yosan.d20", {"食費,30000"});
  }
  EXPECT_EQ(redoName(book), "");
  EXPECT_EQ(records(), QStringList{"00000002.op"});
  EXPECT_EQ(redoNext(book).message, "やり直す操作はありません");
}

TEST_F(JournalTest, TheNewestOperationsAreKeptAndOlderOnesPruned) {
  writeLinesCrLf("Z00", {"0"});
  const int total = kJournalKeep + 10;
  for (int i = 1; i <= total; ++i) {
    Operation op(book, QStringLiteral("操作%1").arg(i));
    writeLines(book, "Z00", {QString::number(i)});
  }
  const QStringList kept = records();
  ASSERT_EQ(kept.size(), kJournalKeep);
  EXPECT_EQ(kept.first(), QStringLiteral("%1.op").arg(total - kJournalKeep + 1, 8, 10, QLatin1Char('0')));
  EXPECT_GE(kJournalKeep, 20);
  // At least the last twenty can be undone, one after the other.
  for (int i = total; i > total - 20; --i) {
    EXPECT_EQ(undoName(book), QStringLiteral("操作%1").arg(i));
    ASSERT_TRUE(undoLast(book).ok);
    EXPECT_EQ(textOf("Z00"), QStringLiteral("%1\r\n").arg(i - 1));
  }
}

TEST_F(JournalTest, UndoKeepsTheLetterCaseOfTheFileOnDisk) {
  writeLinesCrLf("g002405.d20", {"0501繰越,1,1000"});
  const Folder before = folder();
  {
    Operation op(book, QStringLiteral("入力 0510パン"));
    ASSERT_TRUE(appendLines(book, "G002405.D20", {"0510パン,2, 198"}).ok);
  }
  EXPECT_EQ(fileNames(), QStringList{"g002405.d20"});
  ASSERT_TRUE(undoLast(book).ok);
  EXPECT_EQ(folder(), before);
}

TEST_F(JournalTest, UndoIsRefusedInReadOnlyMode) {
  writeThreeFiles();
  changeThree();
  const Folder after = folder();
  setReadOnly(book, true);
  const JournalOutcome u = undoLast(book);
  EXPECT_FALSE(u.ok);
  EXPECT_EQ(u.message, kReadOnlyMessage);
  setReadOnly(book, false);
  EXPECT_EQ(folder(), after);
}

TEST_F(JournalTest, DeletingTheJournalFolderLosesOnlyTheHistory) {
  writeThreeFiles();
  changeThree();
  const Folder after = folder();
  ASSERT_TRUE(QDir(path(kJournalFolder)).removeRecursively());
  EXPECT_EQ(undoName(book), "");
  EXPECT_EQ(recoverInterrupted(book).message, "");
  EXPECT_EQ(folder(), after);
  {
    Operation op(book, QStringLiteral("予算の保存"));
    EXPECT_TRUE(writeLines(book, "yosan.d20", {"食費,30000"}).ok);
  }
  EXPECT_EQ(undoName(book), "予算の保存");
}

// In the tests (as in every test build) a write outside any operation is refused, so that an
// action that forgot its operation fails; where operations are not required (the program) it
// goes through, outside the journal.
TEST_F(JournalTest, AWriteOutsideAnyOperationFailsWhereOperationsAreRequired) {
  writeThreeFiles();
  const Folder before = folder();
  ASSERT_TRUE(operationsRequired());
  const WriteResult w = writeLines(book, "Z00", {" 5 "});
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, kNoOperationMessage.arg("Z00"));
  EXPECT_FALSE(removeFile(book, "file.tmp"));
  EXPECT_FALSE(appendLines(book, "G002405.D20", {"0510パン,2, 198"}).ok);
  EXPECT_EQ(folder(), before);

  setOperationsRequired(false);
  EXPECT_TRUE(writeLines(book, "Z00", {" 5 "}).ok);
  EXPECT_EQ(textOf("Z00"), " 5 \r\n");
  EXPECT_FALSE(QFileInfo::exists(path(kJournalFolder)));
}

TEST_F(JournalTest, ARecordWhoseStartCouldNotBeWrittenIsNotUsedAgain) {
  writeThreeFiles();
  const Folder before = folder();
  inKilledChild([this] {
    int journalWrites = 0;
    // The second write into the journal (the record's start) meets a full disk once.
    setFaultHook([&journalWrites](WriteStep step, const QString& file) {
      return !(step == WriteStep::Write && file.startsWith(".quilmo/") && ++journalWrites == 2);
    });
    Operation op(book, QStringLiteral("修正 0503パン"));
    willChange(book, {"Z00"});
    if (!writeLines(book, "Z00", {" 802 "}).ok) ::_exit(3);
    ::_exit(0);
  });
  ASSERT_NE(folder(), before);
  EXPECT_TRUE(recoverInterrupted(book).changed);
  EXPECT_EQ(folder(), before);
}

// An undo or a redo cut short after it changed some of the files: the next start takes it back
// to the side it started from, and the record can then be undone or redone as before.
TEST_F(JournalTest, AnUndoOrRedoCutShortGoesBackToWhereItStartedAndCanBeRunAgain) {
  struct Case {
    const char* what;
    bool redo;
    const char* interrupted;  // the record's state the cut leaves
    const char* recovered;    // its state after the next start
  };
  for (const Case& c : {Case{"undo", false, "00000001.undoing", "00000001.op"},
                        Case{"redo", true, "00000001.redoing", "00000001.undone"}}) {
    SCOPED_TRACE(c.what);
    QDir(path(kJournalFolder)).removeRecursively();
    for (const QString& n : fileNames()) QFile::remove(path(n));
    forgetListing(book);
    writeThreeFiles();
    const Folder before = folder();
    changeThree();
    const Folder after = folder();
    if (c.redo) ASSERT_TRUE(undoLast(book).ok);
    const Folder start = c.redo ? before : after;
    const Folder end = c.redo ? after : before;
    inKilledChild([this, &c] {
      // The undo or redo ends at the second data file it puts in place: one is changed.
      int renames = 0;
      setFaultHook([&renames](WriteStep step, const QString& file) {
        if (step == WriteStep::Rename && !file.startsWith(kJournalFolder) && ++renames == 2) ::_exit(0);
        return true;
      });
      c.redo ? redoNext(book) : undoLast(book);
      ::_exit(3);
    });
    ASSERT_NE(folder(), start);
    ASSERT_NE(folder(), end);
    EXPECT_EQ(records(), QStringList{c.interrupted});

    const JournalOutcome r = recoverInterrupted(book);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(folder(), start);
    EXPECT_EQ(records(), QStringList{c.recovered});
    EXPECT_EQ(undoName(book), c.redo ? "" : "入力 0510パン");
    EXPECT_EQ(redoName(book), c.redo ? "入力 0510パン" : "");

    const JournalOutcome again = c.redo ? redoNext(book) : undoLast(book);
    EXPECT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_EQ(folder(), end);
  }
}

// The record cannot be renamed to its finished name (a full disk at the last step): the
// action's changes are on disk and were reported saved, so the next start must keep them.
TEST_F(JournalTest, ARecordThatCannotBeMarkedFinishedDoesNotMakeTheNextStartTakeTheActionBack) {
  writeThreeFiles();
  setFaultHook([](WriteStep step, const QString& file) {
    return !(step == WriteStep::Rename && file.startsWith(kJournalFolder) && file.endsWith(".op"));
  });
  changeThree();
  setFaultHook(nullptr);
  const Folder after = folder();
  const JournalOutcome r = recoverInterrupted(book);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(folder(), after);
  EXPECT_EQ(records(), QStringList{});
}

// The journal is shared by every program on the book: each step names the program that made it,
// and an undo or redo for the step the user was shown is refused, changing nothing, once another
// program has acted in between.
TEST_F(JournalTest, StepsNameTheirProgramAndAStaleChoiceIsRefused) {
  writeThreeFiles();
  changeThree();
  std::optional<JournalStep> own = nextUndo(book);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->action, "入力 0510パン");
  EXPECT_EQ(own->program, thisProgram());
  EXPECT_TRUE(own->thisProcess);

  // Another program adds a line while the user looks at the menu.
  inKilledChild([this] {
    QCoreApplication::setApplicationName(QStringLiteral("quilmo-cli"));
    Operation op(book, QStringLiteral("入力 0511米"));
    appendLines(book, "G002405.D20", {"0511米,2, 2000"});
  });
  const Folder afterOther = folder();
  const std::optional<JournalStep> other = nextUndo(book);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->action, "入力 0511米");
  EXPECT_EQ(other->program, "quilmo-cli");
  EXPECT_FALSE(other->thisProcess);
  EXPECT_NE(other->id, own->id);

  const JournalOutcome stale = undoLast(book, own->id);
  EXPECT_FALSE(stale.ok);
  EXPECT_FALSE(stale.changed);
  EXPECT_EQ(stale.message,
            "ほかのプログラムがこの帳簿を変更したため、元に戻す操作が変わりました（今は「入力 0511米」）。何も変更していません。もう一度選んでください。");
  EXPECT_EQ(folder(), afterOther);

  ASSERT_TRUE(undoLast(book, other->id).ok);
  const std::optional<JournalStep> redo = nextRedo(book);
  ASSERT_TRUE(redo);
  EXPECT_EQ(redo->program, "quilmo-cli");
  EXPECT_FALSE(redoNext(book, own->id).ok);
  EXPECT_TRUE(redoNext(book, redo->id).ok);
  EXPECT_EQ(folder(), afterOther);
}
