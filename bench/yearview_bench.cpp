// Opening the year charts against the subtotal report of the same twelve months, on a ten-year
// book: the window-free computation with the drawing of the three charts (frmYear::showMonth)
// against report::buildReport, run side by side, the median of several runs each.
//
// Usage: yearview_bench [runs]   (QT_QPA_PLATFORM=offscreen needs no display)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "ledger/book.h"
#include "ledger/datastore.h"
#include "report/report_logic.h"
#include "yearview/frmYear.h"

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int runs = std::max(5, argc > 1 ? std::atoi(argv[1]) : 9);
  QTemporaryDir dir;
  writeBook(dir.path());
  const ledger::Book book = ledger::Book::at(dir.path());
  const auto last = ledger::YearMonth::of(2024, 6);
  const report::Range range{2023, 7, 2024, 6};

  frmYear window(book);
  window.resize(820, 700);
  std::vector<double> reportMs, yearMs, computeMs;
  for (int i = 0; i < runs + 1; ++i) {  // the first round warms the caches and is not counted
    QElapsedTimer t;
    t.start();
    const report::ReportResult r = report::buildReport(book, range, report::Layout::Subtotal);
    const double a = t.nsecsElapsed() / 1e6;
    if (!r.built()) return 1;
    t.restart();
    window.showMonth(last);
    const double b = t.nsecsElapsed() / 1e6;
    if (!window.charts().ok()) return 1;
    t.restart();
    const yearview::YearCharts alone = yearview::buildYearCharts(book, *last);
    const double c = t.nsecsElapsed() / 1e6;
    if (!alone.ok()) return 1;
    if (i > 0) {
      computeMs.push_back(c);
      reportMs.push_back(a);
      yearMs.push_back(b);
    }
  }
  const double rm = median(reportMs), ym = median(yearMs);
  std::printf("subtotal report, 12 months: median %.2f ms (min %.2f) over %d runs\n", rm,
              *std::min_element(reportMs.begin(), reportMs.end()), runs);
  std::printf("year charts, 12 months:     median %.2f ms (min %.2f) over %d runs\n", ym,
              *std::min_element(yearMs.begin(), yearMs.end()), runs);
  std::printf("of which the window-free part: median %.2f ms\n", median(computeMs));
  std::printf("ratio year charts / report: %.2f (goal: at most 1.5)\n", ym / rm);
  return 0;
}
