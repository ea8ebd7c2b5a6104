// What the book's writer lock costs an entry: adds of one line into this month of cash (one
// operation each, journal included, in a data folder on disk), each taking the lock, against the
// same adds while this process already holds the lock (no lock taken, no look for records of
// writers that are gone). Rounds alternate the two, a block of adds each; prints the medians and
// the median of the rounds' ratios. Not a test: timings depend on the machine.
//
//   lock_bench [rounds] [adds-per-block]     default 15 rounds of 20 adds
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "ledger/clock.h"
#include "ledger/datastore.h"
// The lock is taken directly here only to hold it around a block of adds.
#include "ledger/datastore_internal.h"
#include "ledger/newentry.h"

namespace {

void put(const QString& path, const QString& text) {
  QByteArray bytes;
  ledger::encodeCp932(text, &bytes);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Milliseconds for `count` adds.
double adds(const ledger::Book& book, int count, int& serial) {
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < count; ++i) {
    ledger::NewEntry e;
    e.month = ledger::YearMonth::of(2026, 5);
    e.day = QStringLiteral("15");
    e.product = QStringLiteral("品%1").arg(++serial);
    e.category = QStringLiteral("2");
    e.amount = QStringLiteral(" 100");
    e.account = 0;
    e.accountName = QStringLiteral("現金");
    ledger::Problems problems;
    if (ledger::recordEntry(book, e, problems).outcome != ledger::EntryResult::Outcome::Recorded)
      qFatal("the add was not recorded: %s", qPrintable(problems.text()));
  }
  return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  const int block = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
  ledger::setToday(QDate(2026, 5, 15));
  QTemporaryDir dir;
  const ledger::Book book = ledger::Book::at(dir.path());
  put(book.filePath(QStringLiteral("口座名.dat")), QStringLiteral("銀行\r\n"));
  put(book.filePath(QStringLiteral("G002605.D20")), QStringLiteral("0501繰越,1,100000\r\n"));
  put(book.filePath(QStringLiteral("Z00")), QStringLiteral(" 100000 \r\n"));
  int serial = 0;
  adds(book, block, serial);  // warm-up
  QList<double> locked, held, ratios;
  auto heldBlock = [&] {
    ledger::detail::acquireBookLock(book);
    const double ms = adds(book, block, serial);
    ledger::detail::releaseBookLock(book);
    return ms;
  };
  for (int r = 0; r < rounds; ++r) {
    // Each round runs the two blocks in the other order than the round before, so that the
    // month file's growth weighs on both alike.
    double a = 0, b = 0;
    if (r % 2 == 0) {
      a = adds(book, block, serial);
      b = heldBlock();
    } else {
      b = heldBlock();
      a = adds(book, block, serial);
    }
    locked.append(a / block);
    held.append(b / block);
    ratios.append(a / b);
  }
  std::printf("add, taking the lock:      median %.3f ms\n", median(locked));
  std::printf("add, lock already held:    median %.3f ms\n", median(held));
  std::printf("ratio (median of %d paired rounds of %d adds): %.3fx\n", rounds, block, median(ratios));
  return 0;
}
