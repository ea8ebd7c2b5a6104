// Opening the year charts against the subtotal report of the same twelve months, on a ten-year
// book: a new window made on its month as the menu item makes it (the reading of the months, on a
// second thread, and the window with the chart of the tab shown) against report::buildReport, run
// side by side (interleaved), the median of several runs each. Also timed: the window-free part
// alone, a month back or forward in a window already open, and the first picture of a new window.
//
// Usage: yearview_bench [runs]   (QT_QPA_PLATFORM=offscreen needs no display)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "ledger/book.h"
#include "ledger/datastore.h"
#include "report/report_logic.h"
#include "yearview/yearchartswindow.h"

namespace {

void writeCp932(const QString& path, const QStringList& lines) {
  QByteArray bytes;
  ledger::encodeCp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), &bytes);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Ten years, 2015 to 2024, of six accounts with 42 entries a month, a carry-over line and a
// transfer in each file.
void writeBook(const QString& folder) {
  QStringList menu{QStringLiteral("収入,給料")};
  for (int n = 2; n <= 14; ++n) menu.append(QStringLiteral("費目%1,a,b").arg(n));
  menu += QStringList{QStringLiteral("振替出,振替"), QStringLiteral("振替入,振替")};
  writeCp932(folder + QStringLiteral("/menuna.dat"), menu);
  writeCp932(folder + QStringLiteral("/口座名.dat"), {"銀行1", "銀行2", "銀行3", "銀行4", "銀行5"});
  for (int year = 2015; year <= 2024; ++year)
    for (int month = 1; month <= 12; ++month) {
      const QString yy = QString::number(year % 100).rightJustified(2, '0');
      const QString mm = QString::number(month).rightJustified(2, '0');
      for (int a = 0; a < 6; ++a) {
        QStringList lines{mm + QStringLiteral("01繰越,1, 1000"), mm + QStringLiteral("02振替>現金,15, 10")};
        for (int e = 0; e < 42; ++e)
          lines.append(QStringLiteral("%1%2品物%3,%4, %5").arg(mm).arg(1 + e % 28, 2, 10, QLatin1Char('0')).arg(e).arg(1 + e % 14).arg(100 + e));
        writeCp932(QStringLiteral("%1/G%2%3%4.D20").arg(folder).arg(a, 2, 10, QLatin1Char('0')).arg(yy, mm), lines);
      }
    }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A stopwatch of the wall clock and of the processor time of the whole program (every thread):
// with other programs sharing the cores the wall clock also counts the time spent waiting for
// one, the processor time does not; the opening's reading on a second thread counts in the
// processor time but, done beside the window's making, less in the wall clock.
struct Stopwatch {
  QElapsedTimer wall;
  double cpuStart = 0;
  static double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  }
  void start() {
    wall.start();
    cpuStart = cpuNow();
  }
  // Milliseconds since start (wall, processor).
  std::pair<double, double> lap() const { return {wall.nsecsElapsed() / 1e6, cpuNow() - cpuStart}; }
};

struct Samples {
  std::vector<double> wall, cpu;
  void add(std::pair<double, double> t) {
    wall.push_back(t.first);
    cpu.push_back(t.second);
  }
};

// Opening: the window made on its month, as the menu item makes it before showing it (a
// function of its own so that a profiler can be told to count only this).
__attribute__((noinline)) YearChartsWindow* openWindow(const ledger::Book& book, ledger::YearMonth last) {
  auto* w = new YearChartsWindow(book, last);
  w->resize(820, 700);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int runs = std::max(5, argc > 1 ? std::atoi(argv[1]) : 9);
  QTemporaryDir dir;
  writeBook(dir.path());
  const ledger::Book book = ledger::Book::at(dir.path());
  const auto last = ledger::YearMonth::of(2024, 6);
  const report::Range range{2023, 7, 2024, 6};

  // The window the menu opens the first time sets up Qt's fonts and styles for the whole
  // program; the main window has done that before the year charts open, so it is not counted.
  delete new YearChartsWindow(book);

  YearChartsWindow open(book);  // an open window, moved a month back and forth
  open.resize(820, 700);
  open.showMonth(last);
  Samples report, opening, move, compute, paint;
  for (int i = 0; i < runs + 1; ++i) {  // the first round warms the caches and is not counted
    const bool counted = i > 0;
    Stopwatch t;
    t.start();
    const report::ReportResult r = report::buildReport(book, range, report::Layout::Subtotal);
    if (counted) report.add(t.lap());
    if (!r.built()) return 1;

    t.start();
    YearChartsWindow* w = openWindow(book, *last);
    if (counted) opening.add(t.lap());
    if (!w->charts().ok()) return 1;
    // Its first picture (not in the ratio: the report's figure has no drawing either).
    t.start();
    const QPixmap picture = w->grab();
    if (counted) paint.add(t.lap());
    delete w;
    if (picture.isNull()) return 1;

    t.start();
    open.showMonth(i % 2 ? last : last->previous());
    if (counted) move.add(t.lap());

    t.start();
    const yearview::YearCharts alone = yearview::buildYearCharts(book, *last);
    if (counted) compute.add(t.lap());
    if (!alone.ok()) return 1;
  }
  const double rw = median(report.wall), rc = median(report.cpu);
  auto line = [&](const char* label, const Samples& s) {
    std::printf("%-34s %7.2f %7.2f %6.2fx   %7.2f %7.2f %6.2fx\n", label, median(s.wall),
                *std::min_element(s.wall.begin(), s.wall.end()), median(s.wall) / rw, median(s.cpu),
                *std::min_element(s.cpu.begin(), s.cpu.end()), median(s.cpu) / rc);
  };
  std::printf("%d runs each, interleaved; ms; ratios of the medians to the report's\n", runs);
  std::printf("%-34s %7s %7s %7s   %7s %7s %7s\n", "", "wall", "min", "ratio", "cpu", "min", "ratio");
  line("subtotal report, 12 months", report);
  line("year charts: opening the window", opening);
  line("  the window-free part (alone)", compute);
  line("year charts: a month back/forward", move);
  line("year charts: first picture (grab)", paint);
  std::printf("ratio opening / report (goal: at most 1.5): wall clock %.2f, processor time %.2f\n",
              median(opening.wall) / rw, median(opening.cpu) / rc);
  return 0;
}
