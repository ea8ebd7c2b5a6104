/*
 * Computes the budget-against-actual view for one month from the data files. readBudgetView checks
 * the account list, reads the category menu and the budget file, then sums each account's month
 * file per category. The remaining functions turn that result into list rows, a bar scale, bar
 * shapes and a per-category breakdown. An error met before the month files stops the view with a
 * message that begins with "err=" and a number. A problem inside a month file only cuts that file
 * short and adds a notice. Lines whose first field contains 繰越 count neither in the sums nor in
 * the breakdown.
 */
#include "analysis/budgetview_logic.h"

#include <cmath>
#include <limits>

#include "ledger/categorymenu.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerops.h"
#include "ledger/numbers.h"

namespace analysis {

using ledger::numberReading;

namespace {

const QString kCarryOverMark = QStringLiteral("繰越");
const QString kRestLeftOut = QStringLiteral("。その行から後は集計していません");

// The message of an error met before the month files are read: "err=" and the error number in
// the blank-or-minus form, then what went wrong in words.
QString errorMessage(int number, const QString& reason) {
  return QStringLiteral("err=") + ledger::blankOrMinus(number) + QLatin1Char('\n') + reason;
}

// Error numbers of the view's reading errors.
constexpr int kErrFileNotFound = 53;
constexpr int kErrDeviceIo = 57;
constexpr int kErrPastEnd = 62;
constexpr int kErrBadArgument = 5;

// The error for a data file that could not be read.
QString unreadableFile(const QString& file, const QString& reason, bool exists) {
  // A missing file and an unreadable one get different error numbers. The store's own reason is
  // used whenever it gave one.
  if (!exists) return errorMessage(kErrFileNotFound, QStringLiteral("%1 がありません").arg(file));
  return errorMessage(kErrDeviceIo, reason.isEmpty() ? QStringLiteral("%1 を読めません").arg(file) : reason);
}

// A whole number written with at least two digits ("00" format).
QString format00(int n) {
  // For example, 5 gives "05", -5 gives "-05" and 123 stays "123".
  const QString digits = QString::number(std::abs(n)).rightJustified(2, QLatin1Char('0'));
  return n < 0 ? QLatin1Char('-') + digits : digits;
}

// A number as a whole number, as the two-digit fields of a month are taken.
int wholeNumber(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return 0;
  return int(std::nearbyint(v));
}

// The text right-justified in eight characters; a longer text is kept whole.
QString field8(const QString& text) { return text.rightJustified(8, QLatin1Char(' '), false); }

// The name through the format "&     &": the last character goes to the second placeholder,
// the characters before it to the first, with the five blanks between them.
QString nameFormat(const QString& name) {
  // For example, "食費" gives "食", five blanks and "費"; a one-character name gives five blanks
  // followed by that character.
  if (name.isEmpty()) return QStringLiteral("     ");
  return name.left(name.size() - 1) + QStringLiteral("     ") + name.right(1);
}

// The number of lines that read as one three-field record each before the first line that does
// not (blank lines carry none). The fields before that line stand where they belong.
qsizetype recordsBeforeUnreadable(const QString& text) {
  // Counts non-blank lines up to the first one whose readFields result does not have exactly three
  // fields; readMonthLines cuts the parsed entries to this count. For example, three good lines,
  // then a two-field line, then a good line give 3.
  qsizetype records = 0;
  for (const QString& l : ledger::splitLines(text)) {
    if (l.trimmed().isEmpty()) continue;
    if (ledger::readFields(l).size() != 3) break;
    ++records;
  }
  return records;
}

}  // namespace

int positionOf(const QString& x, const QString& y) {
  // Each match overwrites found, so the last match wins: "abab" and "b" give 4. A tail shorter
  // than y never equals it.
  int found = 0;
  for (qsizetype i = 0; i < x.size(); ++i)
    if (x.mid(i, y.size()) == y) found = int(i + 1);
  return found;
}

MonthLines readMonthLines(const ledger::Book& book, const QString& account, const ledger::YearMonth& month) {
  MonthLines out;
  const auto name = ledger::monthFileName(account, month);
  // An account without a month file name, or without the file, gives no entries and no problem. A
  // file that exists but cannot be read gives no entries and a problem.
  if (!name) return out;
  const ledger::FileText ft = ledger::readText(book, *name);
  out.exists = ft.exists;
  if (!ft.exists) return out;
  out.fileName = ledger::resolveName(book, *name);
  if (!ft.ok) {
    out.problem = ft.error + QStringLiteral("。このファイルは集計していません");
    return out;
  }
  const ledger::LedgerRead read = ledger::entriesFromText(ft.text);
  const QString lineProblem = ledger::unreadableLineProblem(out.fileName, ft.text);
  // Entries are taken whole only when the parser reached the end and no line was found unreadable.
  if (read.complete && lineProblem.isEmpty()) {
    out.entries = read.entries;
    return out;
  }
  // Otherwise the entries are cut to the records before the first bad line. The problem text
  // prefers the line-level message over the parser's error.
  out.entries = read.entries.mid(0, recordsBeforeUnreadable(ft.text));
  out.problem = (lineProblem.isEmpty() ? read.error : lineProblem) + kRestLeftOut;
  return out;
}

BudgetView readBudgetView(const ledger::Book& book, const std::optional<ledger::YearMonth>& shownMonth, int maxAccount) {
  BudgetView view;
  // Both tables hold indexes 0 to kMaxCategory, 31 entries, so any category accepted below indexes
  // them safely.
  view.budgets = QList<double>(kMaxCategory + 1, 0.0);
  view.actuals = QList<double>(kMaxCategory + 1, 0.0);

  // The account list is not used here, but it must be there.
  const ledger::AccountList accounts = ledger::AccountList::read(book);
  if (!accounts.ok) {
    view.failure = unreadableFile(ledger::kAccountListFile, accounts.error,
                                  ledger::fileExists(book, ledger::kAccountListFile));
    return view;
  }

  const ledger::FileLines menuFile = ledger::readLines(book, ledger::kMenuFile);
  if (!menuFile.ok) {
    view.failure = unreadableFile(ledger::kMenuFile, menuFile.error, menuFile.exists);
    return view;
  }
  const ledger::CategoryMenu menu = ledger::CategoryMenu::fromLines(menuFile.lines);
  if (!menu.ok) {
    view.failure = errorMessage(kErrBadArgument, menu.error);
    return view;
  }
  view.names = menu.names();

  const ledger::FileText budgetFile = ledger::readText(book, ledger::kBudgetFile);
  if (!budgetFile.ok) {
    view.failure = unreadableFile(ledger::kBudgetFile, budgetFile.error, budgetFile.exists);
    return view;
  }
  const QStringList fields = ledger::readFields(budgetFile.text);
  // Fields come in name and amount pairs, so an odd count means the last pair is incomplete.
  if (fields.size() % 2 != 0) {
    view.failure = errorMessage(
        kErrPastEnd, QStringLiteral("%1 の最後の予算が読めません（「項目名,金額」の形ではありません）")
                         .arg(ledger::resolveName(book, ledger::kBudgetFile)));
    return view;
  }
  const qsizetype records = fields.size() / 2;
  if (records != menu.count()) {
    view.failure = kBudgetMenuMismatch;
    return view;
  }
  // Grows budgets when the menu has more categories than the table holds, so the loop below stays
  // in range. actuals keeps its 31 entries.
  if (view.budgets.size() < records + 1) view.budgets.resize(records + 1, 0.0);
  // The amount of pair n is field 2n-1, counting from 0: pair 1 reads fields[1] and pair 2 reads
  // fields[3].
  for (qsizetype n = 1; n <= records; ++n) view.budgets[n] = numberReading(fields[2 * n - 1]);

  // Without a month the loop does not run, and all actuals stay 0. Accounts are named by two
  // digits, 00 to maxAccount.
  for (int a = 0; shownMonth && a <= maxAccount; ++a) {
    const MonthLines month = readMonthLines(book, ledger::twoDigits(a), *shownMonth);
    QString problem = month.problem;
    for (const ledger::LedgerLine& e : month.entries) {
      if (positionOf(e.f1, kCarryOverMark) > 0) continue;
      const double c = numberReading(e.f2);
      // A category that is negative, above 30 or not whole would not index actuals. It ends this
      // file's contribution, and the amounts of the lines before it stay counted.
      if (c < 0 || c > kMaxCategory || c != std::trunc(c)) {
        // A category the tables do not hold: the rest of this file is left out.
        problem = QStringLiteral("%1 に項目番号が「%2」の行があります").arg(month.fileName, e.f2.trimmed()) + kRestLeftOut;
        break;
      }
      const double amount = numberReading(e.f3);
      view.actuals[int(c)] += amount;
      // Categories 2 to 14 also go into the spending total actuals[0]; categories 1 and 15 to 30
      // count only in their own entries.
      if (c >= 2 && c <= 14) view.actuals[0] += amount;
    }
    // Each file gives at most one notice: either the problem from reading it or the bad category.
    if (!problem.isEmpty())
      view.notices.append(problem);
  }

  double total = 0;
  for (int n = 2; n <= 14; ++n) total += view.budgets.value(n);
  view.budgets[0] = total;
  return view;
}

QString monthCaption(const std::optional<ledger::YearMonth>& month) {
  const int y = month ? month->year() % 100 : 0;
  const int m = month ? month->month() : 0;
  return QLatin1Char(' ') + format00(y) + QStringLiteral("年") + format00(m) + QStringLiteral("月");
}

QString categoryRow(const QString& name, double budget, double actual) {
  // The name column is always three characters. For example, "食費" gives "食" and two blanks, and
  // "交通費" gives "交通" and a blank.
  const QString namePart = (nameFormat(name) + QStringLiteral("    　　   ")).left(3);
  return namePart + field8(ledger::blankOrMinus(budget)) + field8(ledger::blankOrMinus(actual));
}

QString totalRow(double budgetTotal, double actualTotal) {
  return QStringLiteral("支出計") + field8(ledger::blankOrMinus(budgetTotal)) +
         field8(ledger::blankOrMinus(actualTotal));
}

QStringList categoryRows(const BudgetView& view) {
  QStringList rows;
  // Row i-1 of List1 is category i, the mapping List1_MouseDown relies on when it adds 1 to the
  // row.
  for (int i = 1; i <= kListedCategories; ++i)
    rows.append(categoryRow(view.names.value(i - 1), view.budgets.value(i), view.actuals.value(i)));
  rows.append(totalRow(view.budgets.value(0), view.actuals.value(0)));
  return rows;
}

BarScale barScale(const BudgetView& view) {
  BarScale scale;
  const double total = view.budgets.value(0);
  if (total != 0 && std::isfinite(total)) {
    // For example, a spending budget total of 200000 gives k = 30 and s = 0.3, so a bar for 200000
    // is 200000 × 15 × 0.3 / 300 = 3000 long.
    const double k = std::nearbyint(6000000.0 / total);
    // A positive total below about 183 pushes k past 32767, and the scale falls back to the
    // largest amount.
    if (k >= std::numeric_limits<qint16>::min() && k <= std::numeric_limits<qint16>::max()) {
      scale.k = int(k);
      scale.s = float(scale.k) / 100.0f;
      return scale;
    }
  }
  // No usable budget: the largest amount that gets a bar is drawn 3000 long.
  scale.fromBudget = false;
  scale.k = 0;
  double largest = 0;
  for (int i = 2; i <= 14; ++i)
    largest = std::max({largest, std::fabs(view.actuals.value(i)), std::fabs(view.budgets.value(i))});
  largest = std::max({largest, std::fabs(view.actuals.value(0)), std::fabs(total)});
  // s = 60000 / largest makes the largest bar largest × 15 × s / 300 = 3000 long. When all amounts
  // are 0, s is 0 and every bar has length 0.
  scale.s = largest > 0 && std::isfinite(largest) ? float(60000.0 / largest) : 0.0f;
  scale.notice = total == 0 ? QStringLiteral("予算が設定されていません。棒は決算の最大額に合わせて表示しています")
                            : QStringLiteral("予算の合計が小さすぎるため、棒は金額の最大に合わせて表示しています");
  return scale;
}

Drawing budgetBars(const BudgetView& view, const BarScale& scale) {
  Drawing d;
  for (int i = 2; i <= kListedCategories; ++i) {
    // Each band is 240 high, the height of a List1 row. Category 2 starts at 230, ten above the
    // 240 where its row begins. The filled bar sits one unit inside its outline at the top and at
    // the bottom. Category 1 gets no bar.
    const double top = 240.0 * i - 250;
    d.append(filledBox(1, top + 1, scale.length(view.actuals.value(i)), top + 239, kGreen));
    d.append(box(0, top, scale.length(view.budgets.value(i)), top + 240, kMagenta));
  }
  // The total band, 3350 to 3590, sits beside the total row, which starts at 3360.
  d.append(filledBox(1, 3351, scale.length(view.actuals.value(0)), 3589, kCyan));
  d.append(box(0, 3350, scale.length(view.budgets.value(0)), 3590, kRed));
  return d;
}

QString accountCaption(const ledger::AccountList& list, const QString& account) {
  if (account == ledger::kCashAccount) return ledger::kCashName;
  if (ledger::isTwoDigits(account) && account.toInt() <= list.count()) return list.nameOf(account);
  return QStringLiteral("口座") + account;
}

Breakdown breakdownRows(const ledger::Book& book, const std::optional<ledger::YearMonth>& shownMonth, int category,
                        int maxAccount) {
  Breakdown out;
  const ledger::AccountList accounts = ledger::AccountList::read(book);
  if (!accounts.ok) {
    // Unlike in readBudgetView, the failure here is a plain text without the "err=" form.
    out.failure = ledger::fileExists(book, ledger::kAccountListFile) ? accounts.error : QStringLiteral("口座名.datなし");
    return out;
  }
  // Month file problems are not reported here; readMonthLines has already cut each file at its
  // first bad line.
  for (int a = 0; shownMonth && a <= maxAccount; ++a) {
    const QString account = ledger::twoDigits(a);
    const MonthLines month = readMonthLines(book, account, *shownMonth);
    bool first = true;
    for (const ledger::LedgerLine& e : month.entries) {
      if (positionOf(e.f1, kCarryOverMark) > 0) continue;
      const double c = numberReading(e.f2);
      // Carry-over lines and categories outside 1 to 14 are skipped rather than ending the file,
      // so category 0 or any category past 14 gives no rows.
      if (c < 1 || c > kListedCategories || c != category) continue;
      // The account heading is added only before the account's first matching line, so accounts
      // with no match add nothing.
      if (first) {
        out.rows.append(QLatin1Char('[') + accountCaption(accounts, account) + QLatin1Char(']'));
        first = false;
      }
      out.rows.append(QLatin1Char(' ') + e.f1 + QLatin1Char('(') + ledger::blankOrMinus(numberReading(e.f3)) +
                      QLatin1Char(')'));
    }
  }
  return out;
}

}  // namespace analysis
