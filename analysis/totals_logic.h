#pragma once
// The balances of all accounts, the totals register "全合計.dat" and its trend graph, for the
// first two tabs of the analysis window.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "analysis/drawing_logic.h"
#include "ledger/book.h"

namespace analysis {

inline const QString kNoAccountList = QStringLiteral("口座名.datなし");
inline const QString kRegisterTooLong = QStringLiteral("全合計.datの行数をへらしてください");
// The most register lines the trend graph holds.
inline constexpr int kTrendCapacity = 100;

// The rows of the balances grid MSFlexGrid1 after its heading, as tab-separated cells: one row
// per account 00 to `maxAccount` whose balance file exists (the name's first four characters and
// the balance text as the file holds it), then "合計 " and the total in the plain form.
struct Balances {
  QString failure;      // not empty: the account list cannot be read
  QStringList rows;
  double total = 0;     // the balance total, registered by "合計登録"
  QStringList notices;  // balance files that could not be read, for the user
};
Balances readBalances(const ledger::Book& book, int maxAccount);

// A line of the register: the date as yyyy-mm-dd, three blanks and a backslash, then the total
// in the blank-or-minus form.
QString registerLine(const QDate& date, double total);

// "合計登録": appends today's line with the total to the register, when the total is more than
// 0. `written` tells whether a line was added; `error` names the file and the reason of a
// failed write (the register then keeps its lines as they were).
struct Registration {
  bool written = false;
  QString error;
};
Registration registerTotal(const ledger::Book& book, double total);

// The date value of a register line: year + (month - 1) / 12 + (day - 1) / 365, read from a
// yyyy-mm-dd line or from a yy-mm-dd one (first "-" not at the fifth character).
double trendDateValue(const QString& line);
// The amount value: the digits after the first backslash joined into a number, in units of
// 10,000 yen (0 without a backslash).
double trendAmountValue(const QString& line);

// The scales of the trend graph and the positions they give.
struct TrendScale {
  double dateMin = 3000;
  double dateMax = 0;
  double amountMin = 10000;
  double amountMax = 0;
  double xs = 0;
  double ys = 0;
  double p = 1;  // the step of the amount grid is 100 × p
  // X(t) and Y(a): where a date value and an amount value lie on the surface.
  double X(double t) const { return 12 * (80 + xs * (t - dateMin)); }
  double Y(double a) const { return 12 * (350 - ys * (a - amountMin)); }
};

// The trend graph of the register's lines.
struct TrendGraph {
  QList<double> dates;    // the date value of each line drawn, in file order
  QList<double> amounts;  // the amount value of each line drawn
  TrendScale scale;
  bool tooManyLines = false;  // the register should be shortened (shown once per drawing)
  Drawing drawing;
};
// trendGraph: draws the register's lines (at most the last 100) as points joined by lines over
// the year and amount grid with their labels.
TrendGraph trendGraph(const QStringList& registerLines);

// The register's lines as read; `problem` says why it could not be read (it is then drawn empty).
// A missing register is no problem: it has no lines yet.
struct RegisterLines {
  QStringList lines;
  QString problem;
};
RegisterLines readRegister(const ledger::Book& book);

}  // namespace analysis
