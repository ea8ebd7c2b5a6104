// One writer at a time: a writer waits for another program's lock on the book, then refuses
// naming it, with nothing written; recovery takes back only the records of writers that are gone;
// taking the lock leaves the folder as it was. The other program is a small python3 process that
// takes the same lock as a real one would.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

using namespace ledger;

namespace {

// Another program holding the book's writer lock for `seconds`; ends it on destruction.
class OtherWriter {
 public:
  OtherWriter(const Book& book, double seconds) : book_(book) {
    // One process that takes the lock and sleeps, so that killing it ends the holder.
    process_.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import fcntl, os, sys, time\n"
                                   "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                                   "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                   "time.sleep(float(sys.argv[2]))\n"),
                    book.folder(), QString::number(seconds)});
    if (!process_.waitForStarted()) return;
    // Until the kernel lists its lock, the lock is not held yet.
    for (int i = 0; i < 500 && lockHolder(book_).isEmpty(); ++i) QThread::msleep(5);
  }
  ~OtherWriter() {
    process_.kill();
    process_.waitForFinished();
  }
  bool holding() const { return !lockHolder(book_).isEmpty(); }
  qint64 pid() const { return process_.processId(); }
  void waitUntilGone() { process_.waitForFinished(30000); }

 private:
  Book book_;
  QProcess process_;
};

class BookLockTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) GTEST_SKIP() << "python3 is not installed";
  }
  void TearDown() override {
    setLockWait(5000);
    setLockWaitObserver(nullptr);
    DataDirTest::TearDown();
  }
  // Every file of the folder, the journal's included, with its bytes.
  QMap<QString, QByteArray> everything() const {
    QMap<QString, QByteArray> all;
    for (const QString& n : fileNames()) all.insert(n, bytesOf(n));
    for (const QString& n : QDir(path(kJournalFolder)).entryList(QDir::Files | QDir::Hidden))
      all.insert(kJournalFolder + "/" + n, bytesOf(kJournalFolder + "/" + n));
    return all;
  }
};

}  // namespace

TEST_F(BookLockTest, AWriterRefusesAfterTheWaitNamingTheProgramThatHoldsTheBook) {
  writeLinesCrLf("Z00", {" 100 "});
  OtherWriter other(book, 30);
  ASSERT_TRUE(other.holding());
  const auto before = everything();
  setLockWait(300);
  QList<bool> waits;
  setLockWaitObserver([&](bool waiting) { waits.append(waiting); });

  QElapsedTimer timer;
  timer.start();
  WriteResult w;
  QString failure;
  {
    Operation op(book, QStringLiteral("入力 0510米"));
    w = writeLines(book, QStringLiteral("Z00"), {QStringLiteral(" 200 ")});
    failure = op.failure();
  }
  EXPECT_GE(timer.elapsed(), 300);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, failure);
  EXPECT_TRUE(failure.startsWith(QStringLiteral("python3（プロセス %1、").arg(other.pid()))) << failure.toStdString();
  EXPECT_TRUE(failure.contains(QStringLiteral("に起動）がこの帳簿に書き込み中のため、0.3秒待ちましたが、何も変更しませんでした")))
      << failure.toStdString();
  EXPECT_EQ(waits, (QList<bool>{true, false}));
  EXPECT_EQ(everything(), before);
}

TEST_F(BookLockTest, AWriterThatWaitsGoesOnOnceTheOtherProgramIsDone) {
  writeLinesCrLf("Z00", {" 100 "});
  OtherWriter other(book, 0.4);
  ASSERT_TRUE(other.holding());
  setLockWait(20000);
  {
    Operation op(book, QStringLiteral("入力 0510米"));
    // The other program is gone once this operation has the book.
    EXPECT_FALSE(other.holding());
    EXPECT_TRUE(writeLines(book, QStringLiteral("Z00"), {QStringLiteral(" 200 ")}).ok);
  }
  EXPECT_EQ(bytesOf("Z00"), crlf({" 200 "}));
  EXPECT_EQ(undoName(book), QStringLiteral("入力 0510米"));
}

TEST_F(BookLockTest, TheRecordOfALiveWriterIsNotTakenBackButThatOfOneGoneIs) {
  // A writer has changed Z00 and its record is open: it is under way while it holds the lock.
  const QByteArray before = crlf({" 100 "});
  QDir(book.folder()).mkdir(kJournalFolder);
  writeBytes(kJournalFolder + "/00000001.open", "QUILMO-JOURNAL 1\nname 14\n入力 0510米\nbefore 1 3 " +
                                                    QByteArray::number(before.size()) + "\nZ00" + before + "\n");
  writeLinesCrLf("Z00", {" 200 "});
  const auto during = everything();
  {
    OtherWriter other(book, 30);
    ASSERT_TRUE(other.holding());
    setLockWait(200);
    EXPECT_TRUE(interruptedActions(book).isEmpty());
    const JournalOutcome o = recoverInterrupted(book);
    EXPECT_FALSE(o.changed);
    EXPECT_TRUE(o.message.isEmpty()) << o.message.toStdString();
    EXPECT_EQ(everything(), during);
  }
  // The writer is gone (the kernel dropped its lock): its half-done action is taken back.
  ASSERT_EQ(interruptedActions(book).size(), 1);
  const JournalOutcome o = recoverInterrupted(book);
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(bytesOf("Z00"), before);
  EXPECT_FALSE(exists(kJournalFolder + "/00000001.open"));
}

TEST_F(BookLockTest, UndoWaitsForTheBookAsEveryWriterDoes) {
  writeLinesCrLf("Z00", {" 100 "});
  {
    Operation op(book, QStringLiteral("入力 0510米"));
    ASSERT_TRUE(writeLines(book, QStringLiteral("Z00"), {QStringLiteral(" 200 ")}).ok);
  }
  OtherWriter other(book, 30);
  ASSERT_TRUE(other.holding());
  setLockWait(200);
  const JournalOutcome o = undoLast(book);
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.message.contains(QStringLiteral("がこの帳簿に書き込み中のため"))) << o.message.toStdString();
  EXPECT_EQ(bytesOf("Z00"), crlf({" 200 "}));
  EXPECT_EQ(undoName(book), QStringLiteral("入力 0510米"));
}

TEST_F(BookLockTest, TakingTheLockLeavesTheFolderAsItWas) {
  writeLinesCrLf("Z00", {" 100 "});
  const auto before = everything();
  const QDateTime folderTime = QFileInfo(book.folder()).lastModified();
  { Operation op(book, QStringLiteral("何も書かない操作")); }
  EXPECT_TRUE(recoverInterrupted(book).message.isEmpty());
  EXPECT_EQ(everything(), before);
  EXPECT_FALSE(QFileInfo::exists(path(kJournalFolder)));
  EXPECT_EQ(QFileInfo(book.folder()).lastModified(), folderTime);
  // And this process no longer holds it.
  EXPECT_TRUE(lockHolder(book).isEmpty());
  OtherWriter other(book, 30);
  EXPECT_TRUE(other.holding());
}
