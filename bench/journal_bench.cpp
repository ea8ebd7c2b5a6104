// Cost of an edit of a line 120 months back (the month rewritten, 120 carry-overs, the balance
// file and "file.tmp"), journal included, in a data folder on disk: the median of several runs and
// the size of the journal it leaves. Every use case that writes opens its own operation, so there
// is no edit without the journal any more; bench/run.sh holds the same roll-forward against a bare
// loop that reads and atomically rewrites the same files. Not a test: timings depend on the
// machine.
//
//   journal_bench [runs] [folder]     default 9 runs, a temporary folder under the system's one
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "entry/editing_logic.h"
#include "entry/monthgrid_logic.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"

namespace {

void put(const ledger::Book& book, const QString& name, const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) {
    QByteArray b;
    ledger::encodeCp932(l + QStringLiteral("\r\n"), &b);
    out += b;
  }
  QFile f(book.filePath(name));
  if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) qFatal("cannot write %s", qPrintable(name));
}

// 121 months of cash, 2016/05 to 2026/05, today 2026-05-15.
void writeBook(const ledger::Book& book) {
  ledger::setToday(QDate(2026, 5, 15));
  put(book, QStringLiteral("口座名.dat"), {QStringLiteral("銀行")});
  int y = 2016, m = 5;
  while (y < 2026 || (y == 2026 && m <= 5)) {
    const QString mm = ledger::twoDigits(m);
    QStringList lines = {mm + QStringLiteral("01繰越,1,0")};
    for (int d = 2; d <= 28; d += 2) lines.append(mm + ledger::twoDigits(d) + QStringLiteral("パン,2, 198"));
    lines.append(mm + QStringLiteral("25給料,1, 300000"));
    put(book, QStringLiteral("G00%1%2.D20").arg(ledger::twoDigits(y % 100), mm), lines);
    if (++m == 13) {
      m = 1;
      ++y;
    }
  }
  ledger::Problems problems;
  ledger::rollForward(book, QStringLiteral("00"), *ledger::YearMonth::fromTexts(QStringLiteral("16"), QStringLiteral("05")), problems);
  if (!problems.empty()) qFatal("%s", qPrintable(problems.text()));
}

// Edits the first day's product of 2016/05 to `product` (which rewrites every later month).
double timedEdit(const ledger::Book& book, const QString& amount) {
  const entry::MonthGrid g = entry::buildMonthGrid(book, QStringLiteral("00"), *ledger::YearMonth::fromTexts(QStringLiteral("16"), QStringLiteral("05")));
  const int row = int(g.rows.size()) - 1;  // the first line after the carry-over
  QStringList cells = g.rows[row - 1];
  cells[2] = amount;
  QElapsedTimer t;
  t.start();
  const entry::Outcome o =
      entry::rewriteRow(book, QStringLiteral("00"), *ledger::YearMonth::fromTexts(QStringLiteral("16"), QStringLiteral("05")), row, int(g.rows.size()), cells);
  const double ms = double(t.nsecsElapsed()) / 1e6;
  if (!o.changed || !o.messages.isEmpty()) qFatal("the edit failed: %s", qPrintable(o.messages.join('\n')));
  return ms;
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int runs = std::max(1, args.value(1, QStringLiteral("9")).toInt());
  QTemporaryDir dir(args.size() > 2 ? args[2] + QStringLiteral("/journal-bench-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/journal-bench-XXXXXX"));
  if (!dir.isValid()) qFatal("no folder");
  const ledger::Book book = ledger::Book::at(dir.path());
  writeBook(book);

  QList<double> times;
  for (int i = 0; i < runs; ++i) {
    // A different amount each time, so that every run rewrites all 121 months.
    times.append(timedEdit(book, QString::number(200 + i)));
  }
  std::printf("edit 120 months back, journal included, %d runs, in %s\n", runs, qPrintable(dir.path()));
  std::printf("  median %.1f ms\n", median(times));
  const QDir journal(book.filePath(ledger::kJournalFolder));
  const QStringList records = journal.entryList(QDir::Files);
  qint64 bytes = 0;
  for (const QString& r : records) bytes += QFileInfo(journal.filePath(r)).size();
  std::printf("  journal: %lld records, %lld bytes\n", qlonglong(records.size()), qlonglong(bytes));
  return 0;
}
