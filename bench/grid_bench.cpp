// Building the main window's month grid of a 200-line month (the window-free rows and the grid's
// cells, as MainWindow::rebuildGrid does) against reading and decoding the same file in a bare Qt
// loop (QFile, QStringDecoder), interleaved, the median of many rounds. Also prints the
// window-free part alone. Not a test: timings depend on the machine.
//
// Usage: grid_bench [rounds] [lines]   (QT_QPA_PLATFORM=offscreen needs no display)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "entry/monthgrid_logic.h"
#include "ledger/book.h"
#include "ledger/datastore.h"
#include "platform/flexgrid.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A month of `lines` lines: the carry-over, a salary, a transfer, then spending of every category.
QByteArray monthFile(int lines, int variant) {
  QStringList out{QStringLiteral("0501繰越,1, 152300"), QStringLiteral("0525給料,1, 280000"),
                  QStringLiteral("0510振替>銀行A,15, 30000")};
  const char* const products[] = {"米", "パン", "野菜", "ガソリン", "電気", "ティッシュ", "映画", "贈り物"};
  for (int i = int(out.size()); i < lines; ++i)
    out.append(QStringLiteral("05%1%2,%3, %4")
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(QString::fromUtf8(products[i % 8]))
                   .arg(2 + i % 13)
                   .arg(100 + (i * 37 + variant * 11) % 2900));
  QByteArray bytes;
  ledger::encodeCp932(out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), &bytes);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rounds = std::max(9, argc > 1 ? std::atoi(argv[1]) : 201);
  const int lines = std::max(3, argc > 2 ? std::atoi(argv[2]) : 200);
  QTemporaryDir dir;
  // Two months of different amounts, shown in turn as a month switch does: every cell gets a new
  // text.
  const QString months[] = {QStringLiteral("05"), QStringLiteral("04")};
  QString paths[2];
  for (int k = 0; k < 2; ++k) {
    paths[k] = dir.filePath(QStringLiteral("G0024%1.d20").arg(months[k]));
    QFile f(paths[k]);
    const QByteArray bytes = monthFile(lines, k);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
  }
  const ledger::Book book = ledger::Book::at(dir.path());

  // The grid as the main window sets it up (MainWindow::load).
  platform::FlexGrid grid(6);
  grid.resize(700, 500);
  const int widths[] = {400, 1700, 1250, 400, 1250, 1250};
  for (int c = 0; c < 6; ++c) grid.setColWidthTwips(c, widths[c]);
  grid.setFillColumn(1);
  for (int c : {2, 4, 5}) grid.setColAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  grid.setColAlignment(0, Qt::AlignCenter);
  grid.setColAlignment(3, Qt::AlignCenter);
  grid.show();
  QApplication::processEvents();

  std::vector<double> bare, built, rows;
  qsizetype checksum = 0;
  for (int i = 0; i < rounds + 1; ++i) {  // the first round warms the caches and is not counted
    QElapsedTimer t;
    t.start();
    {
      QFile f(paths[i % 2]);
      if (!f.open(QIODevice::ReadOnly)) return 1;
      QStringDecoder dec("windows-31j");
      const QString text = dec.decode(f.readAll());
      checksum += text.size();
    }
    const double a = t.nsecsElapsed() / 1e3;
    t.restart();
    {
      entry::MonthGrid g = entry::buildMonthGrid(book, QStringLiteral("00"), *ledger::YearMonth::fromTexts(QStringLiteral("24"), months[i % 2]));
      grid.setUpdatesEnabled(false);
      grid.setBody(std::move(g.rows));
      grid.setUpdatesEnabled(true);
      checksum += grid.rows();
    }
    const double b = t.nsecsElapsed() / 1e3;
    t.restart();
    {
      const entry::MonthGrid g = entry::buildMonthGrid(book, QStringLiteral("00"), *ledger::YearMonth::fromTexts(QStringLiteral("24"), months[i % 2]));
      checksum += g.rows.size();
    }
    const double c = t.nsecsElapsed() / 1e3;
    if (i > 0) {
      bare.push_back(a);
      built.push_back(b);
      rows.push_back(c);
    }
    QApplication::processEvents();  // the grid paints between rounds, as the window does
  }
  if (grid.rows() != lines + 1) {
    std::fprintf(stderr, "the grid has %d rows, not %d\n", grid.rows(), lines + 1);
    return 1;
  }
  std::printf("month of %d lines, %d rounds (checksum %lld)\n", lines, rounds, static_cast<long long>(checksum));
  std::printf("  read + decode (QFile, QStringDecoder):  median %8.1f us\n", median(bare));
  std::printf("  grid built (rows + cells):              median %8.1f us\n", median(built));
  std::printf("    of which the window-free rows:        median %8.1f us\n", median(rows));
  std::printf("  ratio grid / read + decode: %.2f (goal: at most 3)\n", median(built) / median(bare));
  return 0;
}
