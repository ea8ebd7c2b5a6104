#pragma once
// Balances a bank, card company or paper statement gives for an account on a day, kept in the
// book so that the book can be held to them: after an import, after any later change (an entry
// of an earlier day, an undo, another program's change), and in `quilmo-cli check`. A balance
// that the book does not reach says that a line is missing, doubled or booked the wrong way.
//
// The file (kStatementBalancesFile in the book's folder, CP932, CR LF), one balance a line:
//     account,YYYY/MM/DD,balance,origin
// account: two digits ("00" = cash), so that renaming an account keeps its balances;
// balance: whole yen, "-" in front when negative (a card's balance is what the account holds,
// so what is owed is negative, as the book keeps a card account);
// origin: "明細" (read from an imported statement) or "手入力" (recorded by the user).
// One balance an account and day: a new one replaces the old. Lines that do not read as a balance
// are kept as they are when the file is written and reported by `check`.
//
// The book's balance of an account at the end of a day is its month file's carry-over line with
// every other line of that month dated on or before the day (income categories adding, others
// subtracting), or the balance brought forward when the month has no file.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "ledger/book.h"

namespace ledger {

inline const QString kStatementBalancesFile = QStringLiteral("明細残高.dat");

enum class BalanceOrigin {
  Statement,  // "明細": the closing balance of an imported statement
  Hand,       // "手入力": recorded by the user (a paper statement, a bank book)
};
QString originText(BalanceOrigin origin);

struct StatementBalance {
  QString account;  // two digits
  QDate date;
  qint64 balance = 0;  // yen
  BalanceOrigin origin = BalanceOrigin::Statement;
  int line = 0;  // the file line it was read from (1-based; 0 when not read from the file)
  bool operator==(const StatementBalance& o) const {
    return account == o.account && date == o.date && balance == o.balance && origin == o.origin;
  }
};

struct StatementBalances {
  bool ok = true;   // false: the file exists and cannot be read (`problem` says why)
  QString problem;
  QList<StatementBalance> balances;  // in file order
  QList<int> unreadLines;            // file lines (1-based) that are not a balance
  static StatementBalances read(const Book& book);
};

// The line a balance is written as.
QString balanceLine(const StatementBalance& balance);

// Records the balance (replacing the one of the same account and day) through the store, inside
// an operation named `action` (joining a running one, so an import and its balance are one action).
// Refused (false, nothing written) when the account is not two digits or the day is not valid, or
// the file cannot be read.
bool recordStatementBalance(const Book& book, const StatementBalance& balance, const QString& action,
                            QString* problem = nullptr);
// Removes the balance of the account and day; false (nothing written) when there is none.
bool removeStatementBalance(const Book& book, const QString& account, const QDate& date, QString* problem = nullptr);

// The account's balance in the book at the end of the day; empty (with the reason) when its month
// file, or the one the balance is brought forward from, cannot be read.
std::optional<double> balanceAtEndOf(const Book& book, const QString& account, const QDate& date,
                                     QString* problem = nullptr);

// A kept balance held against the book.
struct BalanceComparison {
  StatementBalance expected;
  std::optional<double> book;  // the book's balance at the end of that day (empty: could not be read)
  QString problem;             // why the book's balance could not be read
  bool agrees() const;
  // The book's balance less the statement's (0 when it agrees or is unknown).
  qint64 difference() const;
  // "2024/05/31 の残高が明細と 1,200 円違います（帳簿 124,656 円、明細 123,456 円）",
  // "2024/05/31 の残高は明細と合っています（123,456 円）", or why it could not be compared.
  QString text() const;
};
BalanceComparison compareBalance(const Book& book, const StatementBalance& balance);

// Every kept balance of the account (every account when empty) held against the book, in file order.
// When the file cannot be read there are none, and `problem` (when given) says why.
QList<BalanceComparison> compareBalances(const Book& book, const QString& account = QString(),
                                         QString* problem = nullptr);

// The cells of a kept balance in a list: the day, the statement's balance, the book's ("読めません"
// when it cannot be read), the difference (book less statement; "合っています" when none), and
// where it came from (明細, 手入力).
QStringList balanceCells(const BalanceComparison& c);

// The account's kept balances that the book does not reach (or that cannot be compared), in file
// order: what a window shows beside the account's balance.
QList<BalanceComparison> disagreements(const Book& book, const QString& account);
// One short line for them (the window's room beside the date is small; the whole texts go in its
// tooltip): empty when there are none; for one, its text without the amounts in brackets
// ("2024/05/31 の残高が明細と 1,200 円違います"); else "残高が明細と合わない日が N つあります".
QString disagreementLine(const QList<BalanceComparison>& wrong);

// A balance as the user writes it, in every form a statement's amount may take (readYen in
// ledger/numbers.h: "123,456", "-5,000", "▲5,000", "￥123,456円", full-width digits). Empty when it
// is no such amount.
std::optional<qint64> parseYen(const QString& text);

// "1,234" / "-1,234".
QString yenText(qint64 yen);

}  // namespace ledger
