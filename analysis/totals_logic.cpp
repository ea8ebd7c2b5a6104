/*
 * Produces the data for the first two tabs of the analysis window. readBalances gathers each
 * account's balance text into grid rows and a total. registerTotal appends that total to the
 * totals register as a dated line. readRegister hands the register's lines to trendGraph, which
 * turns each line into a date value and an amount value, fits the scales to their extremes, and
 * emits labels, points, joining lines and grid lines.
 */
#include "analysis/totals_logic.h"

#include <cmath>

#include "analysis/budgetview_logic.h"
#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/numbers.h"
#include "ledger/journal.h"

namespace analysis {

using ledger::numberReading;

namespace {

// The cash account's name in the balances grid: "現金" and two ideographic spaces.
const QString kCashGridName = QStringLiteral("現金　　");

// Loops over grid values stop after this many steps, so that absurd register lines cannot make
// the drawing run on without end.
constexpr long kMaxGridSteps = 2000;

}  // namespace

Balances readBalances(const ledger::Book& book, int maxAccount) {
  Balances out;
  const ledger::AccountList accounts = ledger::AccountList::read(book);
  if (!accounts.ok) {
    // A list that is there but cannot be read says why.
    out.failure = ledger::fileExists(book, ledger::kAccountListFile) ? accounts.error : kNoAccountList;
    return out;
  }
  // Accounts run from 0 to maxAccount inclusive, and 0 is the cash account, whose grid name is
  // fixed rather than taken from the list. An account with no balance file name, or with no file,
  // is left out of both the rows and the total.
  for (int i = 0; i <= maxAccount; ++i) {
    const QString account = ledger::twoDigits(i);
    const QString name = i == 0 ? kCashGridName : accountCaption(accounts, account);
    const auto file = ledger::balanceFileName(account);
    if (!file) continue;
    const ledger::FileText ft = ledger::readText(book, *file);
    if (!ft.exists) continue;
    // An unreadable balance file adds a notice and nothing to the total, so the total covers only
    // the accounts that could be read.
    if (!ft.ok) {
      out.notices.append(ft.error + QStringLiteral("。この口座は合計に入っていません"));
      continue;
    }
    const QString b = ledger::firstField(ft.text);
    out.rows.append(name.left(4) + QLatin1Char('\t') + b);
    // The row shows the file's text as it stands, while the total adds its numberReading value.
    out.total += numberReading(b);
  }
  out.rows.append(QStringLiteral("合計 \t") + ledger::plainForm(out.total));
  return out;
}

// trendAmountValue later finds the amount by this backslash, and trendDateValue reads the date
// from the fixed positions 0–3, 5–6 and 8–9.
QString registerLine(const QDate& date, double total) {
  return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("   \\") + ledger::blankOrMinus(total);
}

Registration registerTotal(const ledger::Book& book, double total) {
  ledger::Operation op(book, QStringLiteral("合計登録"));
  Registration out;
  // Writing !(total > 0) also turns away a NaN total, which a test of total <= 0 would let
  // through.
  if (!(total > 0)) return out;
  const ledger::WriteResult w = ledger::appendLines(book, ledger::kTotalsFile, {registerLine(ledger::today(), total)});
  if (!w.ok) {
    out.error = w.error;
    return out;
  }
  out.written = true;
  return out;
}

double trendDateValue(const QString& line) {
  double year = 0;
  double month = 0;
  double day = 0;
  // A first "-" at index 4 marks a four-digit year. Otherwise the first two characters are the
  // year, read as 19yy above 90 and 20yy otherwise: "98-" gives 1998 and "05-" gives 2005.
  if (line.indexOf(QLatin1Char('-')) == 4) {
    year = numberReading(line.mid(0, 4));
    month = numberReading(line.mid(5, 2));
    day = numberReading(line.mid(8, 2));
  } else {
    const QString yy = line.mid(0, 2);
    year = numberReading((numberReading(yy) > 90 ? QStringLiteral("19") : QStringLiteral("20")) + yy);
    month = numberReading(line.mid(3, 2));
    day = numberReading(line.mid(6, 2));
  }
  // Month 7, day 1 adds 6/12 + 0 = 0.5 to the year. Month 12, day 31 adds 11/12 + 30/365 ≈ 0.999,
  // so the value never reaches the next year.
  return year + (month - 1) / 12 + (day - 1) / 365;
}

double trendAmountValue(const QString& line) {
  const qsizetype slash = line.indexOf(QLatin1Char('\\'));
  if (slash < 0) return 0;
  double v = 0;
  for (qsizetype i = slash + 1; i < line.size(); ++i)
    if (line[i] >= QLatin1Char('0') && line[i] <= QLatin1Char('9')) v = v * 10 + (line[i].unicode() - '0');
  // A long enough run of digits overflows to infinity, and that is read as 0.
  if (!std::isfinite(v)) return 0;
  return v / 10000;
}

TrendGraph trendGraph(const QStringList& registerLines) {
  TrendGraph g;
  TrendScale& sc = g.scale;

  QStringList lines;
  for (const QString& l : registerLines)
    if (!l.trimmed().isEmpty()) lines.append(l);
  // The graph holds the last lines when the register has grown past what it holds; from the
  // hundredth line on the user is asked to shorten it.
  g.tooManyLines = lines.size() > kTrendCapacity - 1;
  // With 130 lines, the 100 from index 30 on are kept.
  if (lines.size() > kTrendCapacity) lines = lines.mid(lines.size() - kTrendCapacity);

  for (const QString& l : lines) {
    const double t = trendDateValue(l);
    const double a = trendAmountValue(l);
    g.dates.append(t);
    g.amounts.append(a);
    // The extremes start from TrendScale's defaults. With no lines those defaults stay, leaving a
    // minimum above the maximum, and the widening below turns that into a 3-year, 300-unit range.
    sc.dateMin = std::min(sc.dateMin, t);
    sc.dateMax = std::max(sc.dateMax, t);
    sc.amountMin = std::min(sc.amountMin, a);
    sc.amountMax = std::max(sc.amountMax, a);
  }

  // A span under 3 years gets 160 per year, and the maximum is moved to dateMin + 3. A wider span
  // is spread over 500, so a 10-year span gives xs = 50.
  if (sc.dateMax - sc.dateMin < 3) {
    sc.xs = 160;
    sc.dateMax = sc.dateMin + 3;
  } else {
    sc.xs = 500 / (sc.dateMax - sc.dateMin);
  }
  // Amounts work the same way: a span under 300 gets one unit per unit, and a wider span shares
  // 300, so a span of 3000 gives ys = 0.1.
  if (sc.amountMax - sc.amountMin < 300) {
    sc.ys = 1;
    sc.amountMax = sc.amountMin + 300;
  } else {
    sc.ys = 300 / (sc.amountMax - sc.amountMin);
  }
  // A small allowance keeps a range of exactly 3000, 30000, ... on the larger step.
  sc.p = std::pow(10.0, std::floor(-std::log10(sc.ys) + 1e-9));

  const double firstYear = std::floor(sc.dateMin);
  const long years = std::min(long(std::floor(sc.dateMax) - firstYear) + 1, kMaxGridSteps);
  // Amount lines start at the multiple of 100 at or below amountMin, so the first one can lie
  // under the lowest point. A lastValue below firstValue gives no amount lines.
  const double firstValue = 100 * std::floor(sc.amountMin / 100);
  const double step = 100 * sc.p;
  const double lastValue = std::floor(sc.amountMax);
  const long values = lastValue < firstValue ? 0 : std::min(long(std::floor((lastValue - firstValue) / step)) + 1, kMaxGridSteps);

  Drawing& d = g.drawing;
  for (long i = 0; i < years; ++i) {
    const double yr = firstYear + double(i);
    // Each label sits 150 to the left of its year line, since 12 × 50 + 210 = 810 against 12 × 80
    // = 960, and shows the last two characters of the year.
    d.append(text(12 * (50 + sc.xs * (yr - sc.dateMin)) + 210, 4410,
                  ledger::blankOrMinus(yr).right(2)));
  }
  for (long i = 0; i < values; ++i) {
    const double v = firstValue + double(i) * step;
    // A label is drawn only where its value lies no more than 50 scaled units below amountMin. It
    // is placed 210 above its line.
    if (sc.ys * (v - sc.amountMin) >= -50) d.append(text(120, sc.Y(v) - 210, ledger::printForm(v)));
  }
  for (qsizetype k = 0; k < g.dates.size(); ++k) {
    const double x = sc.X(g.dates[k]);
    const double y = sc.Y(g.amounts[k]);
    // The first line gets only a point, each later line a segment from the previous position, and
    // every line a circle of radius 30.
    if (k == 0) {
      d.append(point(x, y));
    } else {
      d.append(line(sc.X(g.dates[k - 1]), sc.Y(g.amounts[k - 1]), x, y, kDrawingColour));
    }
    d.append(circle(x, y, 30, kGreen));
  }
  for (long i = 0; i < years; ++i) {
    const double x = sc.X(firstYear + double(i));
    // Each year line runs from 4440 up to 600, since Y shrinks as amounts grow.
    d.append(line(x, 4440, x, 600, kDarkYellow));
  }
  for (long i = 0; i < values; ++i) {
    const double v = firstValue + double(i) * step;
    // Horizontal lines span from 600 to 7200 for values no more than 50 below amountMin.
    if (v - sc.amountMin >= -50) d.append(line(600, sc.Y(v), 7200, sc.Y(v), kDarkYellow));
  }
  return g;
}

RegisterLines readRegister(const ledger::Book& book) {
  RegisterLines out;
  const ledger::FileLines f = ledger::readLines(book, ledger::kTotalsFile);
  // A missing register leaves both fields empty. A register that exists but cannot be read gives
  // the reader's error, or a message naming kTotalsFile when that error is empty.
  if (f.ok) {
    out.lines = f.lines;
  } else if (f.exists) {
    out.problem = (f.error.isEmpty() ? QStringLiteral("%1 を読めません").arg(ledger::kTotalsFile) : f.error) +
                  QStringLiteral("。推移グラフは表示できません");
  }
  return out;
}

}  // namespace analysis
