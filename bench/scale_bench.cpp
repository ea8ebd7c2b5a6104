// The main window's work on a book of any size, timed in the process (without loading the
// program): the start (the window built, shown and its first grid filled), switching the account,
// switching the month, and opening the analysis window. bench/run.sh runs it on the 10-year,
// 4-account book and on a 30-year, 30-account one and compares each figure with the data it reads.
// Prints one line per operation: its name and the median in milliseconds. Not a test.
//
// Usage: scale_bench BOOK [rounds]   (a copy of the book: the start may write its new-month files;
//                                    QT_QPA_PLATFORM=offscreen needs no display)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "analysis/analysiswindow.h"
#include "entry/mainwindow.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"
#include "platform/messages.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The recent-books list and window places go to Qt's test settings, not the user's.
  QStandardPaths::setTestModeEnabled(true);
  if (argc < 2) {
    std::fprintf(stderr, "usage: scale_bench BOOK [rounds]\n");
    return 2;
  }
  const int rounds = std::max(5, argc > 2 ? std::atoi(argv[2]) : 9);
  const ledger::Book book = ledger::Book::at(QString::fromLocal8Bit(argv[1]));
  // A message would wait for a click: the bench prints it and goes on.
  platform::Hooks hooks;
  hooks.message = [](QWidget*, const QString& text, bool) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
  hooks.beep = [] {};
  hooks.endProgram = [](QWidget*, const QString& text) { std::fprintf(stderr, "end: %s\n", qPrintable(text)); };
  hooks.chooseFolder = [](QWidget*, const QString&) { return QString(); };
  platform::setHooks(hooks);

  std::vector<double> start, account, month, analysis;
  for (int i = 0; i < rounds + 1; ++i) {  // the first round (the first start of the day) is not counted
    QElapsedTimer t;
    t.start();
    MainWindow w(book);
    w.show();
    QApplication::processEvents();
    const double s = msSince(t);

    // Every account in turn, then back to cash.
    const int accounts = w.Combo2->count();
    t.restart();
    for (int k = 1; k <= accounts; ++k) {
      w.Combo2->setCurrentIndex(k % accounts);
      w.switchAccount();
    }
    const double a = msSince(t) / accounts;

    // Twelve months back, one at a time.
    t.restart();
    for (int k = 0; k < 12; ++k) w.VScroll2->setValue(w.VScroll2->value() - 1);
    const double m = msSince(t) / 12;

    t.restart();
    {
      AnalysisWindow d(book, &w);
      d.showMonth(ledger::YearMonth::thisMonth());
      d.show();
      QApplication::processEvents();
    }
    const double d = msSince(t);
    if (i > 0) {
      start.push_back(s);
      account.push_back(a);
      month.push_back(m);
      analysis.push_back(d);
    }
  }
  std::printf("start %.3f\n", median(start));
  std::printf("account %.3f\n", median(account));
  std::printf("month %.3f\n", median(month));
  std::printf("analysis %.3f\n", median(analysis));
  return 0;
}
