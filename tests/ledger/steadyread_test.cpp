// Readers take no lock and still see no half of another program's action: a reading that another
// program's action overlapped is read again, one that starts while a live writer is in the middle
// of an action waits for it, and a record left by a writer that is gone does not hold readers up.
// The other programs are child processes writing through the same journal.
#include <QElapsedTimer>
#include <QThread>
#include <sys/wait.h>
#include <unistd.h>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/steadyread.h"

using namespace ledger;

namespace {

class SteadyReadTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf("A", {"0"});
    writeLinesCrLf("B", {"0"});
  }
  void TearDown() override {
    setLockWait(5000);
    DataDirTest::TearDown();
  }
  // Another program's action that writes "n" into A, waits `pauseMs`, then writes it into B.
  pid_t startWriter(int n, int pauseMs) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      {
        Operation op(book, QStringLiteral("二つの書き込み"));
        writeLines(book, "A", {QString::number(n)});
        QThread::msleep(pauseMs);
        writeLines(book, "B", {QString::number(n)});
      }
      ::_exit(0);
    }
    return pid;
  }
  static void waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  QString both() { return textOf("A").trimmed() + "/" + textOf("B").trimmed(); }
};

}  // namespace

TEST_F(SteadyReadTest, AReadingThatAnActionOverlappedIsReadAgain) {
  int readings = 0;
  const QString seen = readSteadily(book, [&] {
    ++readings;
    const QString a = textOf("A").trimmed();
    // Another program's whole action runs between the reading of A and that of B.
    if (readings == 1) waitFor(startWriter(1, 0));
    return a + "/" + textOf("B").trimmed();
  });
  EXPECT_EQ(readings, 2);
  EXPECT_EQ(seen, "1/1");
}

TEST_F(SteadyReadTest, AReadingWaitsForAnActionUnderWay) {
  const pid_t writer = startWriter(7, 400);
  // Until the writer's first file is written, its action is not under way yet.
  QElapsedTimer t;
  t.start();
  while (textOf("A").trimmed() != "7" && t.elapsed() < 10000) QThread::msleep(2);
  ASSERT_EQ(textOf("A").trimmed(), "7");
  EXPECT_EQ(readSteadily(book, [&] { return both(); }), "7/7");
  waitFor(writer);
}

TEST_F(SteadyReadTest, ManyReadingsBesideManyActionsNeverSeeHalfOfOne) {
  QList<pid_t> writers;
  const pid_t all = ::fork();
  if (all == 0) {
    for (int n = 1; n <= 40; ++n) waitFor(startWriter(n, 1));
    ::_exit(0);
  }
  QStringList halves;
  int done = 0;
  for (int i = 0; i < 400; ++i) {
    const QString seen = readSteadily(book, [&] { return both(); });
    if (seen.section('/', 0, 0) != seen.section('/', 1, 1)) halves.append(seen);
    if (seen == "40/40" && ++done > 3) break;
    QThread::usleep(500);
  }
  waitFor(all);
  EXPECT_EQ(halves, QStringList{});
}

TEST_F(SteadyReadTest, ARecordLeftByAWriterThatIsGoneDoesNotHoldReadersUp) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    Operation op(book, QStringLiteral("途中で終わった操作"));
    writeLines(book, "A", {"9"});
    ::_exit(0);  // ends without finishing: its record stays open
  }
  waitFor(pid);
  ASSERT_FALSE(interruptedActions(book).isEmpty());
  setLockWait(3000);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(readSteadily(book, [&] { return both(); }), "9/0");
  EXPECT_LT(t.elapsed(), 1000);
}
