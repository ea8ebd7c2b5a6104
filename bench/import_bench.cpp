// The import of a 2,000-line bank statement spread over 24 months of one account, against the
// roll-forward of those 24 months alone, side by side in a data folder on disk: each run puts the
// same book back, imports the statement (reading the CSV, the plan, writing it as one operation),
// puts the book back again, changes the first month and rolls the account forward over the 24
// months inside an operation. Prints the median of each and the ratio of the medians (and the
// median of the runs' own ratios). Not a test: timings depend on the machine.
//
//   import_bench [runs] [folder]     default 9 runs, a temporary folder under the system's one
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "import/import_logic.h"
#include "import/statement.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"

namespace {

using Folder = QMap<QString, QByteArray>;

QByteArray cp932(const QString& text) {
  QByteArray b;
  if (!ledger::encodeCp932(text, &b)) qFatal("not CP932: %s", qPrintable(text));
  return b;
}

QByteArray cp932Lines(const QStringList& lines) { return cp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

// The products of the book and the statement: shops as a bank statement names them.
QStringList shops() {
  QStringList out;
  const QStringList stems = {QStringLiteral("ｽｰﾊﾟｰ"), QStringLiteral("ｺﾝﾋﾞﾆ"), QStringLiteral("ﾄﾞﾗｯｸﾞｽﾄｱ"), QStringLiteral("ﾃﾞﾝｷﾀﾞｲ"),
                             QStringLiteral("ｶﾞｽﾀﾞｲ"), QStringLiteral("ｽｲﾄﾞｳ"), QStringLiteral("AMAZON"), QStringLiteral("ﾎﾝﾔ"),
                             QStringLiteral("ｶﾌｪ"), QStringLiteral("ﾚｽﾄﾗﾝ")};
  for (int i = 0; i < 60; ++i) out.append(stems[i % stems.size()] + QString::number(i / stems.size() + 1));
  return out;
}

// The months 2024/06 to 2026/05 (today 2026-05-15).
QList<QPair<int, int>> months() {
  QList<QPair<int, int>> out;
  int y = 2024, m = 6;
  for (int i = 0; i < 24; ++i) {
    out.append({y, m});
    if (++m == 13) {
      m = 1;
      ++y;
    }
  }
  return out;
}

// Cash and the bank, 24 months each with 30 lines a month, carry-overs and balances as the program
// keeps them.
Folder bookFiles(const QString& folder) {
  ledger::setToday(QDate(2026, 5, 15));
  const ledger::Book book = ledger::Book::at(folder);
  auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile f(book.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(name));
  };
  put(QStringLiteral("口座名.dat"), cp932Lines({QStringLiteral("銀行")}));
  QStringList menu = {QStringLiteral("収入,給料")};
  for (int n = 2; n <= 14; ++n) menu.append(QStringLiteral("支出%1,").arg(n));
  menu += {QStringLiteral("移動出,"), QStringLiteral("移動入,")};
  put(QStringLiteral("menuna.dat"), cp932Lines(menu));
  const QStringList products = shops();
  int k = 0;
  for (const auto& [y, m] : months()) {
    const QString mm = ledger::twoDigits(m);
    for (const QString account : {QStringLiteral("00"), QStringLiteral("01")}) {
      QStringList lines = {mm + QStringLiteral("01繰越,1,0")};
      for (int i = 0; i < 30; ++i, ++k)
        lines.append(QStringLiteral("%1%2%3,%4, %5")
                         .arg(mm, ledger::twoDigits(1 + i % 28), statement::productOf(products[k % products.size()]))
                         .arg(2 + k % 13)
                         .arg(100 + k % 3000));
      lines.append(mm + QStringLiteral("25給料,1, 300000"));
      put(QStringLiteral("G%1%2%3.D20").arg(account, ledger::twoDigits(y % 100), mm), cp932Lines(lines));
    }
  }
  ledger::Problems problems;
  {
    ledger::Operation op(book, QStringLiteral("set-up"));
    for (const QString account : {QStringLiteral("00"), QStringLiteral("01")})
      ledger::rollForward(book, account, *ledger::YearMonth::fromTexts(QStringLiteral("24"), QStringLiteral("06")), problems);
  }
  if (!problems.empty()) qFatal("%s", qPrintable(problems.text()));
  QDir(book.filePath(ledger::kJournalFolder)).removeRecursively();
  Folder files;
  for (const QString& n : QDir(folder).entryList(QDir::Files)) {
    QFile f(book.filePath(n));
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(n));
    files.insert(n, f.readAll());
  }
  return files;
}

// A bank statement of 2,000 lines over the 24 months, oldest first, as a bank's CSV download.
QByteArray statementCsv() {
  const QStringList products = shops();
  QStringList rows = {QStringLiteral("日付,摘要,出金,入金,残高")};
  const auto ms = months();
  for (int i = 0; i < 2000; ++i) {
    const auto& [y, m] = ms[i * 24 / 2000];
    const int day = 1 + (i * 7) % 28;
    const bool in = i % 40 == 0;
    rows.append(QStringLiteral("%1/%2/%3,%4,%5,%6,")
                    .arg(y)
                    .arg(ledger::twoDigits(m), ledger::twoDigits(day), in ? QStringLiteral("ﾌﾘｺﾐ") : products[(i * 13) % products.size()],
                         in ? QString() : QString::number(200 + (i * 37) % 5000), in ? QString::number(20000 + i) : QString()));
  }
  return cp932Lines(rows);
}

// Makes the folder hold exactly these files (the journal removed).
void restore(const ledger::Book& book, const Folder& files) {
  QDir(book.filePath(ledger::kJournalFolder)).removeRecursively();
  for (const QString& n : QDir(book.folder()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(book.filePath(n));
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    QFile f(book.filePath(it.key()));
    if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size()) qFatal("cannot restore");
  }
  ledger::forgetListing(book);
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
  QTemporaryDir dir(args.size() > 2 ? args[2] + QStringLiteral("/import-bench-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/import-bench-XXXXXX"));
  if (!dir.isValid()) qFatal("no folder");
  const ledger::Book book = ledger::Book::at(dir.path());
  const Folder fixture = bookFiles(dir.path());
  const QByteArray csv = statementCsv();

  QList<double> imports, reads, plans, rolls, ratios;
  int added = 0;
  // The flushes to disk (files and folders) each side makes, counted through the store's hook.
  int flushes = 0, importFlushes = 0, rollFlushes = 0;
  ledger::setFaultHook([&](ledger::WriteStep step, const QString&) {
    if (step == ledger::WriteStep::Flush) ++flushes;
    return true;
  });
  for (int i = 0; i < runs; ++i) {
    restore(book, fixture);
    QElapsedTimer t;
    flushes = 0;
    t.start();
    const statement::Statement st = statement::readStatement(csv);
    reads.append(double(t.nsecsElapsed()) / 1e6);
    const importing::Plan plan = importing::planImport(book, st, importing::Options{QStringLiteral("01"), std::nullopt});
    plans.append(double(t.nsecsElapsed()) / 1e6);
    const importing::ApplyResult r = importing::applyPlan(book, plan);
    const double importMs = double(t.nsecsElapsed()) / 1e6;
    if (!st.ok || !r.ok || !r.problems.empty()) qFatal("the import failed: %s %s", qPrintable(st.error), qPrintable(r.message));
    added = r.added;
    importFlushes = flushes;

    restore(book, fixture);
    // The first month changes (as an entry there would change it), so that every later month's
    // carry-over is rewritten.
    QFile first(book.filePath(QStringLiteral("G012406.D20")));
    if (!first.open(QIODevice::Append) || first.write(cp932(QStringLiteral("0630パン,2, 1000\r\n"))) < 0) qFatal("cannot append");
    first.close();
    ledger::forgetListing(book);
    ledger::Problems problems;
    flushes = 0;
    t.restart();
    {
      ledger::Operation op(book, QStringLiteral("繰越"));
      ledger::rollForward(book, QStringLiteral("01"), *ledger::YearMonth::fromTexts(QStringLiteral("24"), QStringLiteral("06")), problems);
    }
    const double rollMs = double(t.nsecsElapsed()) / 1e6;
    rollFlushes = flushes;
    if (!problems.empty()) qFatal("%s", qPrintable(problems.text()));
    imports.append(importMs);
    rolls.append(rollMs);
    ratios.append(importMs / rollMs);
  }
  std::printf("import of a 2,000-line statement over 24 months (%d lines added) against the roll-forward of the\n"
              "same 24 months, %d runs each, in %s\n",
              added, runs, qPrintable(dir.path()));
  std::printf("  import        median %8.1f ms   min %8.1f ms\n", median(imports), *std::min_element(imports.begin(), imports.end()));
  std::printf("    of which reading the CSV and the plan: median %8.1f ms (the CSV alone %.1f ms)\n", median(plans),
              median(reads));
  std::printf("  roll-forward  median %8.1f ms   min %8.1f ms\n", median(rolls), *std::min_element(rolls.begin(), rolls.end()));
  std::printf("  flushes to disk: import %d, roll-forward %d\n", importFlushes, rollFlushes);
  std::printf("  ratio of the medians %.2fx, median of the runs' ratios %.2fx   (goal: within 2x)\n",
              median(imports) / median(rolls), median(ratios));
  return 0;
}
