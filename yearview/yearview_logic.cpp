/*
 * Reads a run of month files of the book into per-month category sums and month-end account
 * balances, then turns them into the series, tooltips, exports and line lists of the year charts.
 * buildYearCharts is the main path: yearEndingWith picks up to twelve months, readMonths reads
 * them all in one pass inside readSteadily, and the spending and donut charts are built only when
 * the category names could be read, while the balance chart is always built. Colours come from
 * paletteColour and categoryColour, and amounts are shown through yenText.
 */
#include "yearview/yearview_logic.h"

#include <QHash>
#include <array>
#include <optional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "analysis/budgetview_logic.h"
#include "ledger/accounts.h"
#include "ledger/ledgerfiles.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/numbers.h"
#include "ledger/steadyread.h"

namespace yearview {

// Both ends are included and months are stepped by index, so 2023-11 to 2024-02 gives four months;
// a first month later than the last gives an empty list.
QList<ledger::YearMonth> monthsBetween(ledger::YearMonth first, ledger::YearMonth last) {
  QList<ledger::YearMonth> months;
  for (int i = first.index(); i <= last.index(); ++i) months.append(*ledger::YearMonth::fromIndex(i));
  return months;
}

QList<ledger::YearMonth> yearEndingWith(ledger::YearMonth last) {
  // The first months of the book's range (1990) have fewer than eleven months before them.
  const int first = std::max(last.index() - 11, ledger::YearMonth::of(1990, 1)->index());
  // For 2024-03 the run is 2023-04 to 2024-03; for 1990-05 the max picks 1990-01, giving only five
  // months.
  return monthsBetween(*ledger::YearMonth::fromIndex(first), last);
}

// Adds categories 2 to kReportCategories and leaves out category 1, as spendingCategories and
// donutChart also do; sums[monthIndex] is indexed by category number.
double MonthSums::spending(int monthIndex) const {
  double total = 0;
  for (int c = 2; c <= report::kReportCategories; ++c) total += sums[monthIndex][c];
  return total;
}

namespace {

// The sums and the balances of a run of months from one reading of each month file.
struct MonthNumbers {
  MonthSums sums;
  BalanceTable balances;
};

// Reads each month file of the months once: its text goes through the report's tally (the sums)
// and, for the accounts the balances show, the same pass over its lines gives the month net.
// A file whose lines do not all read as three fields, or that holds a double quote (a quoted
// field may run on over a line end), is read again by the month-net reader of the ledger, whose
// reading of such a file the balances keep. The balance before the first month is read only
// for an account that needs it (no file in the first month, or one that cannot be read).
MonthNumbers readMonthsOnce(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last, bool wantSums,
                            bool wantBalances) {
  MonthNumbers out;
  MonthSums& sums = out.sums;
  BalanceTable& table = out.balances;
  if (wantSums) {
    // When the names cannot be read, the error stays in sums.error, sums.ok stays false, and
    // reading goes on only if balances are wanted.
    const std::optional<QStringList> names = report::reportCategoryNames(book, &sums.error);
    if (names) {
      sums.ok = true;
      sums.names = *names;
    } else {
      wantSums = false;
    }
  }
  if (!wantSums && !wantBalances) return out;
  const QList<ledger::YearMonth> months = monthsBetween(first, last);
  // months is set only after a good read of the names, so sumsCsv of a failed read writes just its
  // header.
  if (sums.ok) sums.months = months;
  table.months = months;

  // The accounts the balances show: 現金, then each named account of the list; row[a] is the
  // position of account a among them, -1 for an account not shown.
  std::array<int, ledger::kMaxAccount + 1> row;
  row.fill(-1);
  if (wantBalances) {
    table.accounts.append(AccountBalances{ledger::kCashAccount, ledger::kCashName, {}});
    // Cash is always row 0. A blank name gets no row, so names "A", "", "C" give row 1 to account
    // 01 and row 2 to account 03.
    row[0] = 0;
    const ledger::AccountList list = ledger::AccountList::read(book);
    if (list.ok) {
      for (int n = 1; n <= std::min(list.count(), ledger::kMaxAccount); ++n)
        if (!list.names[n - 1].trimmed().isEmpty()) {
          row[n] = int(table.accounts.size());
          table.accounts.append(AccountBalances{ledger::twoDigits(n), list.names[n - 1], {}});
        }
    } else if (ledger::fileExists(book, ledger::kAccountListFile)) {
      table.warnings.append(list.error + QStringLiteral("。現金だけを示します"));
    }
    table.totals.fill(0.0, months.size());
  }

  // One listing for the whole run.
  const QHash<QString, QString> files = report::monthFileIndex(book);

  // The month net of a file by the ledger's month-net reader; `carried()` when it cannot be read
  // to its end.
  auto netRead = [&](const QString& fileName, const auto& carried) {
    const ledger::LedgerRead read = ledger::readLedger(book, fileName);
    // carried is a callable so that a fallback balance, which may read an earlier file through
    // opening, is worked out only when this read fails.
    if (read.complete) return ledger::monthNet(read.entries);
    table.warnings.append(read.error + QStringLiteral("（この月は前の月の残高のままにしています）"));
    return carried();
  };
  // The balance of account `a` at the end of the latest month before the first one that has a
  // file (0 without one). The latest such file of every account is found in one pass over the
  // listing, its names read in place.
  std::array<int, ledger::kMaxAccount + 1> latest;
  // latest[a] is the month index of account a's newest file before `first`, or -1 when there is
  // none.
  latest.fill(-1);
  std::array<QString, ledger::kMaxAccount + 1> latestName;
  if (wantBalances) {
    const auto twoDigitsAt = [](const QString& key, int at) {
      const char16_t h = key[at].unicode(), l = key[at + 1].unicode();
      // Gives -1 unless both characters are ASCII digits, so "g05…" read at 1 gives 5 and "gx5…"
      // gives -1.
      return h >= u'0' && h <= u'9' && l >= u'0' && l <= u'9' ? (h - u'0') * 10 + (l - u'0') : -1;
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
      const QString& key = it.key();  // "g" + account + YYMM + ".d20", lower case
      // The account and YYMM digits sit at positions 1 to 6, so a shorter key cannot name a month
      // file.
      if (key.size() < 7) continue;
      const int a = twoDigitsAt(key, 1);
      const auto month = ledger::YearMonth::fromTwoDigits(twoDigitsAt(key, 3), twoDigitsAt(key, 5));
      if (a < 0 || a > ledger::kMaxAccount || !month) continue;
      // Only files before the run count here; the run's own files are read month by month below.
      if (*month < first && month->index() > latest[a]) {
        latest[a] = month->index();
        latestName[a] = it.value();
      }
    }
  }
  auto opening = [&](int a) -> double {
    // The newest earlier file's month net is the opening balance. If it cannot be read the opening
    // is 0; older files are not tried.
    return latest[a] < 0 ? 0.0 : netRead(latestName[a], [] { return 0.0; });
  };

  // Empty until the account's first month in the run is settled, so opening is read at most once
  // per shown account.
  std::array<std::optional<double>, ledger::kMaxAccount + 1> balance;
  // The balance account `a` carries into the month: the month before's, or the opening one.
  auto carried = [&](int a) { return balance[a] ? *balance[a] : opening(a); };
  for (int i = 0; i < months.size(); ++i) {
    const ledger::YearMonth& m = months[i];
    report::CategorySums monthSums{};
    // One key, its account digits set in place for each account.
    QString wanted = ledger::monthFileName(QStringLiteral("00"), m)->toLower();
    // Every account is visited, shown or not, because each account's file counts toward the
    // category sums.
    for (int a = 0; a <= ledger::kMaxAccount; ++a) {
      const bool shown = wantBalances && row[a] >= 0;
      wanted[1] = QChar(char16_t(u'0' + a / 10));
      wanted[2] = QChar(char16_t(u'0' + a % 10));
      const auto found = files.constFind(wanted);
      if (found == files.cend()) {
        // A month without a file keeps the balance carried in from the month before, or the
        // opening balance for the first month.
        if (shown) balance[a] = carried(a);
      } else if (!wantSums) {
        // When only balances are wanted, the file goes straight to the ledger reader and is not
        // tallied.
        if (shown) balance[a] = netRead(found.value(), [&] { return carried(a); });
      } else {
        const ledger::FileText file = ledger::readText(book, found.value());
        if (!file.ok) {
          sums.warnings.append(QStringLiteral("%1（このファイルは集計に入れていません）").arg(file.error));
          // An unreadable file is left out of the sums with a warning, but its balance is still
          // tried through the ledger reader.
          if (shown) balance[a] = netRead(found.value(), [&] { return carried(a); });
        } else {
          double net = 0;
          const report::LineRead addToNet = [&net](double category, double amount) {
            // Income and transfer-in lines add and every other category subtracts, so lines of
            // income 300000 and one spending 120000 give a net of 180000.
            net += (category == ledger::kIncomeCategory || category == ledger::kTransferInCategory) ? amount : -amount;
          };
          // One pass feeds the month's category sums and, for a shown account only, the net
          // callback; the result says whether every line was read.
          const bool whole = report::tallyText(found.value(), file.text, monthSums, sums.warnings, {},
                                               shown ? addToNet : report::LineRead{});
          if (shown) {
            // The tallied net is kept only for a wholly read file with no double quote; otherwise
            // the ledger reader's net is taken.
            if (whole && !file.text.contains(QLatin1Char('"'))) balance[a] = net;
            else balance[a] = netRead(found.value(), [&] { return carried(a); });
          }
        }
      }
      // Every path above sets balance[a] for a shown account, so each account gets exactly one
      // value per month, in step with table.months and totals.
      if (shown) {
        table.accounts[row[a]].balances.append(*balance[a]);
        table.totals[i] += *balance[a];
      }
    }
    // A month with no files still appends zeroed sums, keeping sums.sums in step with sums.months.
    if (sums.ok) sums.sums.append(monthSums);
  }
  return out;
}

}  // namespace

// The same, seeing no half of another program's action.
MonthNumbers readMonths(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last, bool wantSums,
                        bool wantBalances) {
  // Sums and balances both come from one call of readMonthsOnce, so they rest on the same reading
  // of the files.
  return ledger::readSteadily(book, [&] { return readMonthsOnce(book, first, last, wantSums, wantBalances); });
}

MonthSums monthCategorySums(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last) {
  // With balances off, neither the account list nor the listing scan for opening balances is read.
  return readMonths(book, first, last, true, false).sums;
}

BalanceTable monthEndBalances(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last) {
  // With sums off, category names are not read and each file goes to the ledger reader alone.
  return readMonths(book, first, last, false, true).balances;
}

namespace {

QString isoMonth(const ledger::YearMonth& m) {
  // The month is zero-padded, so March 2024 gives "2024-03".
  return QStringLiteral("%1-%2").arg(m.year()).arg(m.month(), 2, 10, QLatin1Char('0'));
}

QString csvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  // A field is quoted only when it holds a comma, quote or line end, with inner quotes doubled:
  // a"b becomes "a""b".
  return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString csvRow(const QStringList& fields) {
  QStringList quoted;
  for (const QString& f : fields) quoted.append(csvField(f));
  return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

}  // namespace

QString plainAmount(double amount) {
  // Whole amounts below 1e15 print as integers (1200.0 gives "1200"); others print with six
  // decimals and trailing zeros trimmed, so 12.5 gives "12.5".
  if (amount == std::round(amount) && std::fabs(amount) < 1e15) return QString::number(qint64(amount));
  QString text = QString::number(amount, 'f', 6);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

QString sumsCsv(const MonthSums& sums) {
  // One row per month and category, category 1 included, unlike the charts.
  QString out = csvRow({QStringLiteral("month"), QStringLiteral("category"), QStringLiteral("amount")});
  for (int i = 0; i < sums.months.size(); ++i)
    for (int c = 1; c <= report::kReportCategories; ++c)
      out += csvRow({isoMonth(sums.months[i]), sums.nameOf(c), plainAmount(sums.sums[i][c])});
  return out;
}

QByteArray sumsJson(const MonthSums& sums) {
  QJsonArray rows;
  for (int i = 0; i < sums.months.size(); ++i)
    for (int c = 1; c <= report::kReportCategories; ++c)
      rows.append(QJsonObject{{QStringLiteral("month"), isoMonth(sums.months[i])},
                              {QStringLiteral("category"), sums.nameOf(c)},
                              {QStringLiteral("amount"), sums.sums[i][c]}});
  // Amounts stay JSON numbers and are not formatted as text.
  return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}

QString balancesCsv(const BalanceTable& balances) {
  QString out = csvRow({QStringLiteral("month"), QStringLiteral("account"), QStringLiteral("balance")});
  for (int i = 0; i < balances.months.size(); ++i) {
    for (const AccountBalances& a : balances.accounts)
      out += csvRow({isoMonth(balances.months[i]), a.name, plainAmount(a.balances[i])});
    // Each month's account rows are followed by its total row.
    out += csvRow({isoMonth(balances.months[i]), QStringLiteral("合計"), plainAmount(balances.totals[i])});
  }
  return out;
}

QString balancesText(const BalanceTable& balances) {
  QString out;
  for (int i = 0; i < balances.months.size(); ++i) {
    out += isoMonth(balances.months[i]);
    for (const AccountBalances& a : balances.accounts) out += QStringLiteral("  %1 %2").arg(a.name, yenText(a.balances[i]));
    out += QStringLiteral("  合計 %1\n").arg(yenText(balances.totals[i]));
  }
  return out;
}

namespace {

// The Okabe–Ito colours without black, in their usual order.
constexpr unsigned kOkabeIto[] = {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2, 0xD55E00, 0xCC79A7};
constexpr int kBase = int(std::size(kOkabeIto));

// Halfway to white.
unsigned tint(unsigned rgb) {
  const unsigned r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  // Each channel moves half its way to 255, rounded down: 0 becomes 127 and 200 becomes 227.
  auto half = [](unsigned v) { return v + (255 - v) / 2; };
  return (half(r) << 16) | (half(g) << 8) | half(b);
}

QString percent(double share) { return QString::number(share * 100.0, 'f', 1) + QLatin1Char('%'); }

}  // namespace

unsigned paletteColour(int n) {
  // Wraps any n, negative ones too, into the seven base colours and then their seven tints: n = 9
  // gives the third colour's tint, n = -1 the seventh's tint.
  n = ((n % (2 * kBase)) + 2 * kBase) % (2 * kBase);
  return n < kBase ? kOkabeIto[n] : tint(kOkabeIto[n - kBase]);
}

unsigned categoryColour(int category) {
  if (category == ledger::kIncomeCategory) return kIncomeColour;
  // Category 2 takes the first palette colour; the income category always has its own fixed
  // colour.
  return paletteColour(category - 2);
}

QString yenText(double amount) {
  // Rounds to whole yen before the sign is checked, so -0.4 prints "0円" and -1234567.6 prints
  // "-1,234,568円".
  const double whole = std::round(amount);
  QString digits = QString::number(std::fabs(whole), 'f', 0);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return (whole < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral("円");
}

namespace {
QStringList labelsOf(const QList<ledger::YearMonth>& months) {
  QStringList labels;
  for (const ledger::YearMonth& m : months) labels.append(m.shown());
  return labels;
}
}  // namespace

QList<BarSet> spendingCategories(const QStringList& names) {
  QList<BarSet> sets;
  // Category c takes names[c - 1]; value() gives an empty name when the list is too short.
  for (int c = 2; c <= report::kReportCategories; ++c) sets.append(BarSet{c, names.value(c - 1), categoryColour(c), {}});
  return sets;
}

SpendingChart spendingChart(const MonthSums& sums) {
  SpendingChart chart;
  chart.monthLabels = labelsOf(sums.months);
  for (BarSet& set : spendingCategories(sums.names)) {
    bool any = false;
    for (const report::CategorySums& s : sums.sums) {
      set.values.append(s[set.category]);
      any = any || s[set.category] != 0.0;
    }
    // A category that is zero in every month gets no bar set, so a bar index is not a category
    // number.
    if (any) chart.bars.append(std::move(set));
  }
  chart.income = LineSeries{QStringLiteral("収入"), kIncomeColour, {}};
  chart.net = LineSeries{QStringLiteral("収支"), kNetColour, {}};
  for (int i = 0; i < sums.sums.size(); ++i) {
    chart.income.values.append(sums.income(i));
    // Net is each month's income minus the spending of categories 2 and up.
    chart.net.values.append(sums.income(i) - sums.spending(i));
  }
  return chart;
}

DonutChart donutChart(const MonthSums& sums) {
  DonutChart chart;
  for (int c = 2; c <= report::kReportCategories; ++c) {
    double amount = 0;
    for (const report::CategorySums& s : sums.sums) amount += s[c];
    // Only categories with a positive total over the months become slices, and shares are of their
    // sum; with no slices the division below never runs.
    if (amount > 0) {
      chart.slices.append(Slice{c, sums.nameOf(c), amount, 0, categoryColour(c), {}});
      chart.total += amount;
    }
  }
  for (Slice& s : chart.slices) {
    s.share = s.amount / chart.total;
    s.label = QStringLiteral("%1 %2 (%3)").arg(s.name, yenText(s.amount), percent(s.share));
  }
  return chart;
}

BalanceChart balanceChart(const BalanceTable& balances) {
  BalanceChart chart;
  chart.monthLabels = labelsOf(balances.months);
  for (int n = 0; n < balances.accounts.size(); ++n)
    chart.accounts.append(LineSeries{balances.accounts[n].name, paletteColour(n), balances.accounts[n].balances});
  chart.total = LineSeries{QStringLiteral("合計"), kTotalColour, balances.totals};
  return chart;
}

QStringList YearCharts::notices() const {
  // When the sums could not be read, only that error is shown, even if there are balance warnings.
  if (!sums.ok) return {sums.error};
  return sums.warnings + balances.warnings;
}

YearCharts buildYearCharts(const ledger::Book& book, ledger::YearMonth last) {
  YearCharts out;
  out.last = last;
  const QList<ledger::YearMonth> months = yearEndingWith(last);
  // The title starts from the first month actually read, which near 1990 is later than eleven
  // months back.
  out.title = months.first().shown() + QStringLiteral("〜") + last.shown();
  MonthNumbers numbers = readMonths(book, months.first(), last, true, true);
  out.sums = std::move(numbers.sums);
  out.balances = std::move(numbers.balances);
  // Without readable names the spending and donut charts stay empty, but the balance chart is
  // still drawn.
  if (out.sums.ok) {
    out.spending = spendingChart(out.sums);
    out.donut = donutChart(out.sums);
  }
  out.balance = balanceChart(out.balances);
  return out;
}

QString barTip(const SpendingChart& chart, int barIndex, int monthIndex) {
  // An index out of range gives an empty text, which showTip takes as hiding the tooltip.
  if (barIndex < 0 || barIndex >= chart.bars.size() || monthIndex < 0 || monthIndex >= chart.monthLabels.size())
    return QString();
  const BarSet& set = chart.bars[barIndex];
  return QStringLiteral("%1 %2 %3").arg(chart.monthLabels[monthIndex], set.name, yenText(set.values.value(monthIndex)));
}

QString lineTip(const LineSeries& series, const QStringList& labels, int monthIndex) {
  if (monthIndex < 0 || monthIndex >= labels.size() || monthIndex >= series.values.size()) return QString();
  return QStringLiteral("%1 %2 %3").arg(labels[monthIndex], series.name, yenText(series.values[monthIndex]));
}

QString sliceTip(const Slice& slice) { return slice.label; }

// Reads each month's files again and lists the lines of one category, with the account caption
// before that account's first line. A month with no such line gets no heading, and the total is
// added line by line, the same way the month's sum is.
CategoryLines categoryLines(const ledger::Book& book, const QList<ledger::YearMonth>& months, int category) {
  CategoryLines out;
  const ledger::AccountList accounts = ledger::AccountList::read(book);
  const QHash<QString, QString> files = report::monthFileIndex(book);
  for (const ledger::YearMonth& m : months) {
    QStringList rows;
    double monthTotal = 0;  // added up line by line as the month's sum is
    for (int a = 0; a <= ledger::kMaxAccount; ++a) {
      const QString account = ledger::twoDigits(a);
      const auto found = files.constFind(ledger::monthFileName(account, m)->toLower());
      if (found == files.cend()) continue;
      bool first = true;
      report::CategorySums unused{};
      QStringList warnings;  // the charts show them already
      // The sums and warnings of this tally are thrown away; only the per-line callback, with the
      // line's category, date field and amount text, is used.
      report::tallyFile(book, found.value(), unused, warnings,
                        [&](int k, QStringView dateField, QStringView amountText) {
                          if (k != category) return;
                          if (first) {
                            rows.append(QLatin1Char('[') + analysis::accountCaption(accounts, account) + QLatin1Char(']'));
                            first = false;
                          }
                          const double amount = ledger::numberReading(amountText);
                          rows.append(QLatin1Char(' ') + dateField.toString() + QLatin1Char('(') + ledger::blankOrMinus(amount) +
                                      QLatin1Char(')'));
                          monthTotal += amount;
                        });
    }
    if (rows.isEmpty()) continue;
    out.rows.append(m.shown());
    out.rows += rows;
    out.total += monthTotal;
  }
  return out;
}

std::optional<ImageKind> imageKindFor(const QString& fileName) {
  // Trims and lower-cases before matching, so "Chart.PNG " gives Png; any other ending gives
  // nullopt.
  const QString lower = fileName.trimmed().toLower();
  if (lower.endsWith(QStringLiteral(".png"))) return ImageKind::Png;
  if (lower.endsWith(QStringLiteral(".svg"))) return ImageKind::Svg;
  if (lower.endsWith(QStringLiteral(".pdf"))) return ImageKind::Pdf;
  return std::nullopt;
}

}  // namespace yearview
