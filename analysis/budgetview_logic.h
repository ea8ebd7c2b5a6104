#pragma once
// The budget against actual view of the analysis window: one month's spending per category set
// against the budget, as list rows, bars and a per-category breakdown. Everything here reads the
// data files through the store and returns texts and drawings; nothing is written.
#include <QList>
#include <QString>
#include <QStringList>

#include "analysis/drawing_logic.h"
#include "ledger/accounts.h"
#include "ledger/fieldreader.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace analysis {

// The highest category number the tables hold; a ledger line with a category outside 0 to this
// ends its file's contribution.
inline constexpr int kMaxCategory = 30;
// Category rows of List1: income and the thirteen spending categories.
inline constexpr int kListedCategories = 14;

inline const QString kBudgetMenuMismatch = QStringLiteral("yosan.d20とmenu.datの項目数がちがいます");

// positionOf: the position (from 1) of the last occurrence of `y` in `x`, 0 when there is none.
int positionOf(const QString& x, const QString& y);

// The ledger lines of one account's month file that the view may count.
struct MonthLines {
  bool exists = false;
  QString fileName;                    // the file's name on disk
  QList<ledger::LedgerLine> entries;  // the lines read before any unreadable one
  QString problem;                     // why the rest of the file was left out, for the user
};
// Reads the account's month file of the month. A file that does not read to its end gives the
// lines before the first unreadable one, and the reason.
MonthLines readMonthLines(const ledger::Book& book, const QString& account, const ledger::YearMonth& month);

// What the view reads for one month.
struct BudgetView {
  QString failure;         // not empty: the view cannot be shown; the message for the user
  QStringList names;       // category names; names[n - 1] is category n (the menu's lines)
  QList<double> budgets;   // budgets[n]: budget of category n; budgets[0]: the spending budget total
  QList<double> actuals;   // actuals[c]: the month's sum of category c; actuals[0]: spending total
  QStringList notices;     // month files counted only in part, for the user
};
// Reads the account list (it must be present), the category menu, the budget and the month
// files of accounts 00 to `maxAccount` for the month (no month: no month files, all sums 0).
BudgetView readBudgetView(const ledger::Book& book, const std::optional<ledger::YearMonth>& month, int maxAccount);

// The month as Text1 shows it: " 24年05月" for 2024/05 (" 00年00月" for no month).
QString monthCaption(const std::optional<ledger::YearMonth>& month);

// The row of List1 for a category: three characters of the name, budget and actual in fields of
// eight characters (a longer number keeps all its characters).
QString categoryRow(const QString& name, double budget, double actual);
// The last row "支出計" with the spending budget total and the spending total.
QString totalRow(double budgetTotal, double actualTotal);
// All rows of List1: categories 1 to 14, then the total row.
QStringList categoryRows(const BudgetView& view);

// The scale of the bars. With a usable spending budget total, k = 6,000,000 / total rounded to
// a whole number in the signed 16-bit range, and s = k / 100; a bar for v is v × 15 × s / 300
// long, so that the budget total is about 3000 long. Without one (a total of 0, or one that puts
// k outside 16 bits) the largest amount shown is drawn 3000 long instead, and `notice` says so.
struct BarScale {
  bool fromBudget = true;
  int k = 0;
  float s = 0;
  QString notice;
  double length(double v) const { return v * 15 * double(s) / 300; }
};
BarScale barScale(const BudgetView& view);

// The bars: for categories 2 to 14 a green filled bar of the actual and a magenta outline of the
// budget, level with their list rows; for the total a cyan bar and a red outline in the band
// of row 15.
Drawing budgetBars(const BudgetView& view, const BarScale& scale);

// The breakdown rows of List2 for a category of the month: "[" + account name + "]" before
// the first line of each account, then " " + date-and-product + "(" + amount + ")". Income and
// spending categories (1 to 14) only.
struct Breakdown {
  QString failure;  // not empty: the account list cannot be read
  QStringList rows;
};
Breakdown breakdownRows(const ledger::Book& book, const std::optional<ledger::YearMonth>& month, int category,
                        int maxAccount);

// The name under which an account is shown: cash "現金", an account of the list its line, an
// account number past the list's end "口座" + number.
QString accountCaption(const ledger::AccountList& list, const QString& account);

}  // namespace analysis
