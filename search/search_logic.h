#pragma once
// The search of the whole book: every ledger line across months and accounts whose product holds
// a text, within a month range, an account, a category and an amount range.
//
// Window-free (QtCore only). The search window and `quilmo-cli search` both call searchBook(),
// so that both find the same lines in the same order; both write CSV with resultsCsv().
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/book.h"
#include "ledger/ledgerline.h"
#include "ledger/yearmonth.h"

namespace search {

// The form in which texts are compared: compatibility forms composed (NFKC, so half-width
// katakana and full-width letters and digits become their ordinary forms), letters case-folded,
// and hiragana (U+3041..U+3096) turned into katakana. "ﾊﾟﾝ", "ぱん" and "パン" all fold to "パン".
QString foldForMatch(const QString& text);

// What to look for. An empty or absent part does not filter.
struct Query {
  QString text;                          // anywhere in the product, folded
  std::optional<ledger::YearMonth> from;  // first month, included
  std::optional<ledger::YearMonth> to;    // last month, included
  std::optional<QString> account;        // two-digit account number ("00" for cash)
  std::optional<int> category;           // category number (line of the category menu)
  std::optional<double> minAmount;       // the amount as the line holds it, included
  std::optional<double> maxAmount;
};

// One line found. Its texts share the file's: a hit holds no string of its own.
struct Hit {
  ledger::YearMonth month = *ledger::YearMonth::of(2000, 1);
  QString account;        // "00".."32"
  QString accountName;    // "現金", the account list's name, or "口座" + number without one
  QString categoryName;   // the menu's name, or "項目" + number when the menu has none
  ledger::LedgerLineView line;  // the line's three fields as read: views into fileText
  double amount = 0;      // the amount field read as a number
  QString fileName;       // the month file it was read from
  int entry = 0;          // its place among the file's readable entries (0 = first)
  QString fileText;       // the decoded month file that `line` points into (shared, not copied)

  QString day() const { return line.day().toString(); }
  QString product() const { return line.product().toString(); }
  // "YYYY/MM/DD" as the window shows it, "YYYY-MM-DD" as the CSV writes it.
  QString shownDate() const;
  QString isoDate() const;
};

struct SearchResult {
  bool ok = true;          // false: the search could not run (`error` says why)
  QString error;
  QList<Hit> hits;         // by date, then account number; lines of one day and account in file order
  double total = 0;        // the sum of the hits' amounts
  QStringList notices;     // files and lines that could not be read, each named once
};

// Searches every month ledger file of accounts 00 to kMaxAccount in the book (one listing of the
// folder, each file read once). Carry-over lines never match; transfer lines match by their
// product as written (mark and partner name included). A line that does not read as three fields
// is skipped and named in `notices`; a file that cannot be decoded is skipped whole and named.
// Refused (ok false) when `from` lies after `to`.
SearchResult searchBook(const ledger::Book& book, const Query& query);

// The summary under the results: "N 件　合計 X".
QString summaryText(const SearchResult& result);

// The results as CSV, as the export writes CSV (UTF-8 with a byte order mark, RFC 4180, CR LF):
// the header date,account,category,product,amount, then one row per hit (the date YYYY-MM-DD,
// the amount as the line holds it, spending positive).
QByteArray resultsCsv(const SearchResult& result);

// The results as aligned text columns (date, account, category, amount, product), one line per
// hit, without line ends.
QStringList resultsText(const SearchResult& result);
// The same lines, each followed by a line feed, as UTF-8 in one buffer: what the command line
// prints.
QByteArray resultsTextUtf8(const SearchResult& result);

// ---- Reading what the user typed (the window and the command line share these) ----

// A month typed as YYYY-MM or YYYY/MM (also YYYY/M). Empty text gives no month (`*ok` true);
// anything else that is not a month of the book sets `*ok` false.
std::optional<ledger::YearMonth> monthFrom(const QString& text, bool* ok);

// An amount bound typed as a plain number ("1000", "-50", "12.5", blanks around ignored). Empty
// text gives no bound (`*ok` true); anything else that is not a number sets `*ok` false.
std::optional<double> amountFrom(const QString& text, bool* ok);

// A category given by its menu name or its number; empty when the menu has no such category.
std::optional<int> categoryFrom(const ledger::Book& book, const QString& nameOrNumber);

// ---- Back to the main window ----

// The row of the main window's month grid that shows the hit now: the grid lists a month's lines
// newest first (row 1 is the last line). Empty when the month file no longer holds the hit's line
// at its place (changed since the search) or the grid cannot show it.
std::optional<int> gridRowOf(const ledger::Book& book, const Hit& hit);

// Said when gridRowOf finds no row.
inline const QString kLineMoved =
    QStringLiteral("この行はメイン画面に表示できません（検索の後に変わったか、その月のファイルに読めない行があります）。"
                   "もう一度検索してください");

}  // namespace search

// A hit moves as its bytes (its strings are Qt's, its views point into a shared text), so the
// list of hits grows without moving each hit.
Q_DECLARE_TYPEINFO(search::Hit, Q_RELOCATABLE_TYPE);
