/*
 * Reads, rewrites and checks the kept statement balances against the book. StatementBalances::read
 * parses each non-blank line with parseBalanceLine and lists the lines it cannot parse.
 * recordStatementBalance and removeStatementBalance rewrite the whole file inside an Operation,
 * finding lines by account and day through sameDay. balanceAtEndOf works out the book's balance
 * from the month file. The comparison functions round that balance to whole yen and hold it
 * against the kept one, and the text helpers turn the results into messages and cells.
 */
#include "ledger/statementbalances.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "ledger/accounts.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/journal.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/ledgerops.h"
#include "ledger/numbers.h"
#include "ledger/yearmonth.h"

namespace ledger {

namespace {

const QString kDateForm = QStringLiteral("yyyy/MM/dd");

// toInt reads "07" as 7 for the bound check, so the leading zero is required by the pattern, not
// by the bound.
bool isAccountNumber(const QString& account) {
  static const QRegularExpression two(QStringLiteral("^\\d\\d$"));
  return two.match(account).hasMatch() && account.toInt() <= kMaxAccount;
}

// Needs exactly four comma fields, each trimmed, so " 07 , 2024/05/31 , -5000 , 明細" reads. The
// amount pattern allows at most 15 digits, so toLongLong cannot overflow. The returned balance's
// line is 0; read sets it.
std::optional<StatementBalance> parseBalanceLine(const QString& line) {
  const QStringList f = line.split(QLatin1Char(','));
  if (f.size() != 4) return std::nullopt;
  StatementBalance b;
  b.account = f[0].trimmed();
  if (!isAccountNumber(b.account)) return std::nullopt;
  b.date = QDate::fromString(f[1].trimmed(), kDateForm);
  if (!b.date.isValid()) return std::nullopt;
  static const QRegularExpression whole(QStringLiteral("^-?\\d{1,15}$"));
  const QString amount = f[2].trimmed();
  if (!whole.match(amount).hasMatch()) return std::nullopt;
  b.balance = amount.toLongLong();
  const QString origin = f[3].trimmed();
  // The origin must equal one of originText's two texts exactly; anything else rejects the whole
  // line.
  if (origin == originText(BalanceOrigin::Statement))
    b.origin = BalanceOrigin::Statement;
  else if (origin == originText(BalanceOrigin::Hand))
    b.origin = BalanceOrigin::Hand;
  else
    return std::nullopt;
  return b;
}

// Returns false so that a caller can refuse and set the reason in one statement; a null `problem`
// is skipped.
bool fail(QString* problem, const QString& why) {
  if (problem) *problem = why;
  return false;
}

// The file's lines, or the reason it cannot be read.
std::optional<QStringList> fileLines(const Book& book, QString* problem) {
  return readOptionalLines(book, kStatementBalancesFile, problem);
}

// A line that did not parse is never the same day, so replacing and removing keep such lines
// untouched.
bool sameDay(const std::optional<StatementBalance>& b, const QString& account, const QDate& date) {
  return b && b->account == account && b->date == date;
}

}  // namespace

QString originText(BalanceOrigin origin) {
  return origin == BalanceOrigin::Hand ? QStringLiteral("手入力") : QStringLiteral("明細");
}

StatementBalances StatementBalances::read(const Book& book) {
  StatementBalances r;
  const std::optional<QStringList> lines = fileLines(book, &r.problem);
  if (!lines) {
    r.ok = false;
    return r;
  }
  for (qsizetype i = 0; i < lines->size(); ++i) {
    if (lines->at(i).trimmed().isEmpty()) continue;
    if (auto b = parseBalanceLine(lines->at(i))) {
      b->line = static_cast<int>(i + 1);
      r.balances << *b;
    } else {
      r.unreadLines << static_cast<int>(i + 1);
    }
  }
  return r;
}

QString balanceLine(const StatementBalance& b) {
  return QStringList{b.account, b.date.toString(kDateForm), QString::number(b.balance), originText(b.origin)}.join(
      QLatin1Char(','));
}

// Every check runs before the Operation opens, so a refused balance starts no action. The year
// bound keeps the yyyy field four digits.
bool recordStatementBalance(const Book& book, const StatementBalance& balance, const QString& action, QString* problem) {
  if (!isAccountNumber(balance.account)) return fail(problem, QStringLiteral("口座「%1」がありません").arg(balance.account));
  if (!balance.date.isValid() || balance.date.year() < 1000 || balance.date.year() > 9999)
    return fail(problem, QStringLiteral("日付がありません"));
  if (std::llabs(balance.balance) >= 1'000'000'000'000'000LL) return fail(problem, QStringLiteral("残高が大きすぎます"));
  // `op` lives to the end of the function, so the file is read and written within the same action.
  Operation op(book, action);
  const std::optional<QStringList> lines = fileLines(book, problem);
  if (!lines) return false;
  // The predicate picks the line of the same account and day, which is the one the new line
  // replaces.
  const QStringList out = withLineReplaced(*lines, balanceLine(balance), [&](const QString& line) {
    return sameDay(parseBalanceLine(line), balance.account, balance.date);
  });
  const WriteResult w = writeLines(book, kStatementBalancesFile, out);
  if (!w) return fail(problem, w.error);
  return true;
}

// Drops every line of that account and day. If none was dropped, the sizes are equal, and nothing
// is written.
bool removeStatementBalance(const Book& book, const QString& account, const QDate& date, QString* problem) {
  Operation op(book, QStringLiteral("残高の記録の削除"));
  const std::optional<QStringList> lines = fileLines(book, problem);
  if (!lines) return false;
  QStringList out;
  for (const QString& line : *lines)
    if (!sameDay(parseBalanceLine(line), account, date)) out << line;
  if (out.size() == lines->size())
    return fail(problem, QStringLiteral("%1 の残高は記録されていません").arg(date.toString(kDateForm)));
  const WriteResult w = writeLines(book, kStatementBalancesFile, out);
  if (!w) return fail(problem, w.error);
  return true;
}

// A year outside the book's range gives no month or no file name, and so no balance. A missing
// month file falls back to the balance brought forward.
std::optional<double> balanceAtEndOf(const Book& book, const QString& account, const QDate& date, QString* problem) {
  const std::optional<YearMonth> month = YearMonth::of(date.year(), date.month());
  const std::optional<QString> name = month ? monthFileName(account, *month) : std::nullopt;
  if (!name) {
    if (problem) *problem = QStringLiteral("%1 は帳簿の年の範囲にありません").arg(date.toString(kDateForm));
    return std::nullopt;
  }
  const LedgerRead read = readLedger(book, *name);
  if (!read.exists) return balanceBroughtForward(book, account, *month, problem);
  if (!read.complete) {
    if (problem) *problem = read.error.isEmpty() ? QStringLiteral("%1 を読めません").arg(*name) : read.error;
    return std::nullopt;
  }
  QList<LedgerLine> upToDay;
  for (const LedgerLine& e : read.entries)
    if (e.isCarryOver() || e.day().trimmed().toInt() <= date.day()) upToDay << e;
  return monthNet(upToDay);
}

// The book's double is rounded to whole yen: 124656.4 becomes 124656, so against 123456 the
// difference is 1200. An unknown book balance never agrees.
bool BalanceComparison::agrees() const { return book && std::llround(*book) == expected.balance; }

qint64 BalanceComparison::difference() const { return book ? std::llround(*book) - expected.balance : 0; }

// Gives one of three forms: cannot compare (with the reason), agrees, or differs by the absolute
// difference.
QString BalanceComparison::text() const {
  const QString day = expected.date.toString(kDateForm);
  if (!book) return QStringLiteral("%1 の残高を明細と比べられません（%2）").arg(day, problem);
  if (agrees()) return QStringLiteral("%1 の残高は明細と合っています（%2 円）").arg(day, yenText(expected.balance));
  return QStringLiteral("%1 の残高が明細と %2 円違います（帳簿 %3 円、明細 %4 円）")
      .arg(day, yenText(std::llabs(difference())), yenText(std::llround(*book)), yenText(expected.balance));
}

// `problem` is filled only when the book's balance cannot be worked out.
BalanceComparison compareBalance(const Book& book, const StatementBalance& balance) {
  BalanceComparison c;
  c.expected = balance;
  c.book = balanceAtEndOf(book, balance.account, balance.date, &c.problem);
  return c;
}

// An unreadable file gives no balances, so the list is empty. An empty `account` keeps every
// account.
QList<BalanceComparison> compareBalances(const Book& book, const QString& account, QString* problem) {
  QList<BalanceComparison> out;
  const StatementBalances kept = StatementBalances::read(book);
  if (!kept.ok && problem) *problem = kept.problem;
  for (const StatementBalance& b : kept.balances)
    if (account.isEmpty() || b.account == account) out << compareBalance(book, b);
  return out;
}

// The difference cell is empty when the book's balance is unknown.
QStringList balanceCells(const BalanceComparison& c) {
  const QString difference = !c.book ? QString() : c.agrees() ? QStringLiteral("合っています") : yenText(c.difference());
  return {c.expected.date.toString(kDateForm), yenText(c.expected.balance),
          c.book ? yenText(std::llround(*c.book)) : QStringLiteral("読めません"), difference, originText(c.expected.origin)};
}

// A comparison that could not be made does not agree, so it is listed too.
QList<BalanceComparison> disagreements(const Book& book, const QString& account) {
  QList<BalanceComparison> out;
  // Most books keep none: the file's absence is known from the folder's listing.
  if (!fileExists(book, kStatementBalancesFile)) return out;
  for (const BalanceComparison& c : compareBalances(book, account))
    if (!c.agrees()) out << c;
  return out;
}

QString disagreementLine(const QList<BalanceComparison>& wrong) {
  if (wrong.isEmpty()) return QString();
  // Cuts at the first "（", dropping the bracketed amounts.
  if (wrong.size() == 1) return wrong.first().text().section(QStringLiteral("（"), 0, 0);
  return QStringLiteral("残高が明細と合わない日が %1 つあります").arg(wrong.size());
}

std::optional<qint64> parseYen(const QString& text) { return readYen(text).value; }

// The English locale groups thousands with commas, so -1234 becomes "-1,234".
QString yenText(qint64 yen) { return QLocale(QLocale::English).toString(yen); }

}  // namespace ledger
