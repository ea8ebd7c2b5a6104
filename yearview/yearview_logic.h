#pragma once
// The year at a glance: the month × category sums of a run of months (by the period report's
// counting rule, report/report_logic.h), each account's balance at each month's end, and the
// three charts of the window "年間グラフ" as plain values (series of numbers, names and colours).
//
// Window-free (QtCore only). The window YearChartsWindow only renders what buildYearCharts gives; the
// command line (quilmo-cli report --format, quilmo-cli balances) prints the same numbers.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/book.h"
#include "ledger/yearmonth.h"
#include "report/report_logic.h"

namespace yearview {

// The months from `first` to `last`, both included, in order (empty when first is after last).
QList<ledger::YearMonth> monthsBetween(ledger::YearMonth first, ledger::YearMonth last);
// The twelve months ending with `last`.
QList<ledger::YearMonth> yearEndingWith(ledger::YearMonth last);

// The month × category sums: for each month, the sums of categories 0 to 14 over accounts 00 to
// kMaxAccount, counted as the period report counts them.
struct MonthSums {
  bool ok = false;      // false: the category menu cannot be used (`error` says why)
  QString error;
  QStringList names;    // the menu's category names; names[c - 1] is category c
  QList<ledger::YearMonth> months;
  QList<report::CategorySums> sums;  // one per month
  QStringList warnings;              // files read in part or not at all

  // The name of category c (1 to 14) as the menu gives it.
  QString nameOf(int category) const { return names.value(category - 1); }
  // The month's income (category 1) and spending (categories 2 to 14).
  double income(int monthIndex) const { return sums[monthIndex][1]; }
  double spending(int monthIndex) const;
};
MonthSums monthCategorySums(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last);

// Each account's balance at each month's end: the month net of the account's month file (its
// carry-over line included); a month without a file carries the month before. Before the first
// month the account's latest earlier month file gives the opening balance (0 without one).
struct AccountBalances {
  QString account;  // "00", "01", …
  QString name;     // "現金" for 00, the account list's line otherwise
  QList<double> balances;  // one per month
};
struct BalanceTable {
  QList<ledger::YearMonth> months;
  QList<AccountBalances> accounts;  // 現金, then each named account of the list in order
  QList<double> totals;             // the sum of all accounts, per month
  QStringList warnings;             // unreadable account list or month files
};
BalanceTable monthEndBalances(const ledger::Book& book, ledger::YearMonth first, ledger::YearMonth last);

// The numbers for scripts. Months as YYYY-MM, amounts as plain numbers ("-1200", "12.5"), UTF-8
// texts; a CSV field holding a comma, a quote or a line end is quoted.
//  - sumsCsv: "month,category,amount" then one row per month and menu category 1 to 14 (zero
//    included), the category by its menu name;
//  - sumsJson: the same rows as a JSON array of {"month", "category", "amount"} objects;
//  - balancesCsv: "month,account,balance" then one row per month and account (then "合計");
//  - balancesText: one line per month: the month, then each account's name and balance.
QString plainAmount(double amount);
QString sumsCsv(const MonthSums& sums);
QByteArray sumsJson(const MonthSums& sums);
QString balancesCsv(const BalanceTable& balances);
QString balancesText(const BalanceTable& balances);

// Colours as 0xRRGGBB. Spending categories 2 to 14 take the Okabe–Ito colours (orange, sky blue,
// bluish green, yellow, blue, vermillion, reddish purple), then the same seven lightened halfway
// to white; income is black. The same number always gives the same colour.
unsigned categoryColour(int category);
// The n-th colour of that palette (0-based, wrapping after fourteen): accounts take them in order.
unsigned paletteColour(int n);
inline constexpr unsigned kIncomeColour = 0x000000;
inline constexpr unsigned kNetColour = 0x7f7f7f;
inline constexpr unsigned kTotalColour = 0x000000;

// An amount as the charts and their tooltips show it: whole yen with thousands separators and
// "円" ("-1,200円").
QString yenText(double amount);

// A line of numbers over the months.
struct LineSeries {
  QString name;
  unsigned colour = 0;
  QList<double> values;  // one per month
  friend bool operator==(const LineSeries&, const LineSeries&) = default;
};

// One category's segments of the stacked bars: its amount in each month.
struct BarSet {
  int category = 0;
  QString name;
  unsigned colour = 0;
  QList<double> values;  // one per month
  friend bool operator==(const BarSet&, const BarSet&) = default;
};

// Chart 1: spending per month stacked by category, with income and net as lines over it. Only
// categories with some amount in the twelve months have a bar set (in category order).
struct SpendingChart {
  QStringList monthLabels;  // "YYYY/MM"
  QList<BarSet> bars;
  LineSeries income;        // "収入"
  LineSeries net;           // "収支" (income minus spending)
};

// Chart 2: the months' spending by category as a donut. Categories whose total is more than 0
// have a slice, in category order.
struct Slice {
  int category = 0;
  QString name;
  double amount = 0;
  double share = 0;  // of the donut's total, 0 to 1
  unsigned colour = 0;
  QString label;     // "食費 48,000円 (23.5%)"
  friend bool operator==(const Slice&, const Slice&) = default;
};
struct DonutChart {
  QList<Slice> slices;
  double total = 0;
};

// Chart 3: each account's balance at each month's end, and the total of all accounts.
struct BalanceChart {
  QStringList monthLabels;
  QList<LineSeries> accounts;
  LineSeries total;  // "合計"
};

// Everything the window shows for the twelve months ending with `last`.
struct YearCharts {
  ledger::YearMonth last = *ledger::YearMonth::of(2000, 1);
  MonthSums sums;
  BalanceTable balances;
  SpendingChart spending;
  DonutChart donut;
  BalanceChart balance;
  QString title;  // "2024/01〜2024/12"

  bool ok() const { return sums.ok; }
  // The notices for the user: the menu problem, or the files read in part.
  QStringList notices() const;
};
YearCharts buildYearCharts(const ledger::Book& book, ledger::YearMonth last);
// Every spending category of the menu (2 to 14) as spendingChart names and colours its bar sets,
// without values; `names` as MonthSums::names. The window makes its bar sets from these.
QList<BarSet> spendingCategories(const QStringList& names);
// The same charts from numbers already read (the tests build them from small tables).
SpendingChart spendingChart(const MonthSums& sums);
DonutChart donutChart(const MonthSums& sums);
BalanceChart balanceChart(const BalanceTable& balances);

// Hover texts.
QString barTip(const SpendingChart& chart, int barIndex, int monthIndex);          // "2024/05 食費 48,000円"
QString lineTip(const LineSeries& series, const QStringList& labels, int monthIndex);  // "2024/05 現金 12,000円"
QString sliceTip(const Slice& slice);                                               // the slice's label

// The lines of category `category` (1 to 14) in `months` that the sums count, by the period
// report's rule (so a product that merely holds "繰越" is listed, a carry-over income line is
// not), listed as the analysis window's breakdown lists them: each month headed by "YYYY/MM",
// "[" + account + "]" before each account's first line, then " " + date-and-product + "(" +
// amount + ")". `total` is their sum: the bar segment's or the slice's amount.
struct CategoryLines {
  QStringList rows;
  double total = 0;
};
CategoryLines categoryLines(const ledger::Book& book, const QList<ledger::YearMonth>& months, int category);

// The image kinds the window writes, by the file name's ending (letter case does not matter).
enum class ImageKind { Png, Svg, Pdf };
std::optional<ImageKind> imageKindFor(const QString& fileName);
inline const QString kImageKindRefused =
    QStringLiteral("画像のファイル名は .png、.svg または .pdf で終わるようにしてください");

}  // namespace yearview
