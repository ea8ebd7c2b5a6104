#include "yearview/yearview_logic.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "analysis/budgetview_logic.h"
#include "ledger/accounts.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/numbers.h"

namespace yearview {

QList<ledger::YearMonth> monthsBetween(ledger::YearMonth first, ledger::YearMonth last) {
  QList<ledger::YearMonth> months;
  for (int i = first.index(); i <= last.index(); ++i) months.append(*ledger::YearMonth::fromIndex(i));
  return months;
}

QList<ledger::YearMonth> yearEndingWith(ledger::YearMonth last) {
  // The first months of the book's range (1990) have fewer than eleven months before them.
  const int first = std::max(last.index() - 11, ledger::YearMonth::of(1990, 1)->index());
  return monthsBetween(*ledger::YearMonth::fromIndex(first), last);
}

double MonthSums::spending(int monthIndex) const {
  double total = 0;
  for (int c = 2; c <= report::kReportCategories; ++c) total += sums[monthIndex][c];
  return total;
}

MonthSums monthCategorySums(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last) {
  MonthSums out;
  const std::optional<QStringList> names = report::reportCategoryNames(book, &out.error);
  if (!names) return out;
  out.ok = true;
  out.names = *names;
  out.months = monthsBetween(first, last);
  const QHash<QString, QString> files = report::monthFileIndex(book);
  for (const ledger::YearMonth& m : out.months) {
    report::CategorySums sums{};
    report::tallyMonth(book, files, m.yy(), m.mm(), sums, out.warnings);
    out.sums.append(sums);
  }
  return out;
}

BalanceTable monthEndBalances(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last) {
  BalanceTable out;
  out.months = monthsBetween(first, last);

  QList<std::pair<QString, QString>> accounts{{ledger::kCashAccount, ledger::kCashName}};
  const ledger::AccountList list = ledger::AccountList::read(book);
  if (list.ok) {
    for (int n = 1; n <= std::min(list.count(), ledger::koza_max); ++n)
      if (!list.names[n - 1].trimmed().isEmpty()) accounts.append({ledger::twoDigits(n), list.names[n - 1]});
  } else if (ledger::fileExists(book, ledger::kAccountListFile)) {
    out.warnings.append(list.error + QStringLiteral("。現金だけを示します"));
  }

  // One listing: each account's month files by month index.
  QHash<QString, QHash<int, QString>> filesOf;
  const QHash<QString, QString> files = report::monthFileIndex(book);
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    const QString& n = it.value();
    const auto month = ledger::YearMonth::fromTexts(n.mid(3, 2), n.mid(5, 2));
    if (month) filesOf[n.mid(1, 2)].insert(month->index(), n);
  }

  out.totals.fill(0.0, out.months.size());
  for (const auto& [account, name] : accounts) {
    AccountBalances row{account, name, {}};
    const QHash<int, QString>& own = filesOf.value(account);
    // The month net of a month file; `carried` when it cannot be read to its end.
    auto netOf = [&](const QString& fileName, double carried) {
      const ledger::LedgerRead read = ledger::readLedger(book, fileName);
      if (read.complete) return ledger::monthNet(read.entries);
      out.warnings.append(read.error + QStringLiteral("（この月は前の月の残高のままにしています）"));
      return carried;
    };
    double balance = 0;
    int latestBefore = -1;
    for (auto it = own.cbegin(); it != own.cend(); ++it)
      if (it.key() < first.index() && it.key() > latestBefore) latestBefore = it.key();
    if (latestBefore >= 0) balance = netOf(own.value(latestBefore), 0.0);
    for (int i = 0; i < out.months.size(); ++i) {
      const auto found = own.constFind(out.months[i].index());
      if (found != own.cend()) balance = netOf(found.value(), balance);
      row.balances.append(balance);
      out.totals[i] += balance;
    }
    out.accounts.append(row);
  }
  return out;
}

namespace {

QString isoMonth(const ledger::YearMonth& m) {
  return QStringLiteral("%1-%2").arg(m.year()).arg(m.month(), 2, 10, QLatin1Char('0'));
}

QString csvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString csvRow(const QStringList& fields) {
  QStringList quoted;
  for (const QString& f : fields) quoted.append(csvField(f));
  return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

}  // namespace

QString plainAmount(double amount) {
  if (amount == std::round(amount) && std::fabs(amount) < 1e15) return QString::number(qint64(amount));
  QString text = QString::number(amount, 'f', 6);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

QString sumsCsv(const MonthSums& sums) {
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
  return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}

QString balancesCsv(const BalanceTable& balances) {
  QString out = csvRow({QStringLiteral("month"), QStringLiteral("account"), QStringLiteral("balance")});
  for (int i = 0; i < balances.months.size(); ++i) {
    for (const AccountBalances& a : balances.accounts)
      out += csvRow({isoMonth(balances.months[i]), a.name, plainAmount(a.balances[i])});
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
  auto half = [](unsigned v) { return v + (255 - v) / 2; };
  return (half(r) << 16) | (half(g) << 8) | half(b);
}

QString percent(double share) { return QString::number(share * 100.0, 'f', 1) + QLatin1Char('%'); }

}  // namespace

unsigned paletteColour(int n) {
  n = ((n % (2 * kBase)) + 2 * kBase) % (2 * kBase);
  return n < kBase ? kOkabeIto[n] : tint(kOkabeIto[n - kBase]);
}

unsigned categoryColour(int category) {
  if (category == ledger::kIncomeCategory) return kIncomeColour;
  return paletteColour(category - 2);
}

QString yenText(double amount) {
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

SpendingChart spendingChart(const MonthSums& sums) {
  SpendingChart chart;
  chart.monthLabels = labelsOf(sums.months);
  for (int c = 2; c <= report::kReportCategories; ++c) {
    BarSet set{c, sums.nameOf(c), categoryColour(c), {}};
    bool any = false;
    for (const report::CategorySums& s : sums.sums) {
      set.values.append(s[c]);
      any = any || s[c] != 0.0;
    }
    if (any) chart.bars.append(set);
  }
  chart.income = LineSeries{QStringLiteral("収入"), kIncomeColour, {}};
  chart.net = LineSeries{QStringLiteral("収支"), kNetColour, {}};
  for (int i = 0; i < sums.sums.size(); ++i) {
    chart.income.values.append(sums.income(i));
    chart.net.values.append(sums.income(i) - sums.spending(i));
  }
  return chart;
}

DonutChart donutChart(const MonthSums& sums) {
  DonutChart chart;
  for (int c = 2; c <= report::kReportCategories; ++c) {
    double amount = 0;
    for (const report::CategorySums& s : sums.sums) amount += s[c];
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
  if (!sums.ok) return {sums.error};
  return sums.warnings + balances.warnings;
}

YearCharts buildYearCharts(const ledger::Book& book, ledger::YearMonth last) {
  YearCharts out;
  out.last = last;
  const QList<ledger::YearMonth> months = yearEndingWith(last);
  out.title = months.first().shown() + QStringLiteral("〜") + last.shown();
  out.sums = monthCategorySums(book, months.first(), last);
  out.balances = monthEndBalances(book, months.first(), last);
  if (out.sums.ok) {
    out.spending = spendingChart(out.sums);
    out.donut = donutChart(out.sums);
  }
  out.balance = balanceChart(out.balances);
  return out;
}

QString barTip(const SpendingChart& chart, int barIndex, int monthIndex) {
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

CategoryLines categoryLines(const ledger::Book& book, const QList<ledger::YearMonth>& months, int category) {
  CategoryLines out;
  for (const ledger::YearMonth& m : months) {
    const analysis::Breakdown b = analysis::breakdownRows(book, m.yymm(), category, ledger::koza_max);
    if (!b.failure.isEmpty()) {
      out.failure = b.failure;
      out.rows.clear();
      return out;
    }
    if (b.rows.isEmpty()) continue;
    out.rows.append(m.shown());
    out.rows += b.rows;
  }
  return out;
}

std::optional<ImageKind> imageKindFor(const QString& fileName) {
  const QString lower = fileName.trimmed().toLower();
  if (lower.endsWith(QStringLiteral(".png"))) return ImageKind::Png;
  if (lower.endsWith(QStringLiteral(".svg"))) return ImageKind::Svg;
  if (lower.endsWith(QStringLiteral(".pdf"))) return ImageKind::Pdf;
  return std::nullopt;
}

}  // namespace yearview
