#pragma once
// What the main window does to the data files when it is loaded and activated: the first-run
// set-up, the new-month set-up, and reading the account list and the category menu.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/problems.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace entry {

// The first field of a balance file read as a number; empty when the file is missing or
// cannot be read.
std::optional<double> readBalanceFile(const ledger::Book& book, const QString& account);

// A balance file as read: its value (as readBalanceFile gives it) and its bytes, so that saving
// the shown balance right after can tell whether it would change the file without reading it
// again.
struct BalanceFile {
  QString account;               // the two-digit account number
  bool bytesKnown = false;       // `bytes` hold the file's content (the file exists and was read)
  QByteArray bytes;
  std::optional<double> value;   // empty when the file is missing or cannot be read
};
BalanceFile readBalance(const ledger::Book& book, const QString& account);

// First-run set-up, run when "Z00" cannot be read: writes 0 into "Z00" and into the balance
// file of every account of the account list. Nothing is written when the account list cannot be
// read. A balance file that exists and reads is left as it is (it holds a real balance).
// Returns whether the set-up ran.
bool firstRunSetup(const ledger::Book& book, ledger::Problems& problems);

// Whether the cash account's file of the month exists (any letter case, readable or not).
bool cashMonthFileExists(const ledger::Book& book, const ledger::YearMonth& month);

// New-month set-up: writes the month file of the cash account and of every account 01 to
// kMaxAccount whose balance file reads, each holding only its carry-over line with that balance in
// the plain form. An existing month file is never touched. Returns the cash balance carried.
double newMonthSetup(const ledger::Book& book, const ledger::YearMonth& month, int maxAccount, ledger::Problems& problems);
// The same with the cash balance file's value already read (empty: it could not be read, 0 is
// carried).
double newMonthSetup(const ledger::Book& book, const ledger::YearMonth& month, int maxAccount,
                     std::optional<double> cash, ledger::Problems& problems);

// The account list: its lines in order, or empty when it cannot be read.
std::optional<QStringList> readAccountNames(const ledger::Book& book);
// The transfer partner list: "現金", then every line of the account list (blank lines too, so
// that a position is the account number); empty when the list cannot be read.
std::optional<QStringList> readPartnerNames(const ledger::Book& book);

// The category names of the menu: the text before each line's first comma. Empty when the
// menu cannot be read or a line holds no comma.
std::optional<QStringList> readCategoryNames(const ledger::Book& book);

// The first field of "shohizei.txt"; empty when the file is missing or holds no characters.
std::optional<QString> readTaxRate(const ledger::Book& book);

// The data folder the program opens when started from the desktop menu: "quilmo-data" in the
// user's home folder (the run command's default as well).
QString defaultDataFolder();

// Makes the default data folder when it is missing and seeds a starter book into it when it
// holds neither an account list nor a category menu. Returns why it could not (empty when it
// could).
QString prepareDefaultBook(ledger::Problems& problems);

// A book opened for the window: the folder checked, what interrupted writes left removed, and an
// action that a crash cut short taken back, before anything reads the book. The same for a start
// and for "帳簿を開く".
struct OpenedBook {
  ledger::Book book;        // null when the folder cannot be used
  QString problem;          // why the folder cannot be used (empty when it can)
  QString writeProblem;     // why the folder cannot be written: the book is read-only then
  QString recoveryMessage;  // what start-up recovery took back or could not, for the user
  QString syncConflictMessage;  // copies a file-sync tool left in the folder, for the user
};
OpenedBook openBookFolder(const QString& folder);

// How many books "最近の帳簿" lists.
inline constexpr int kRecentBooks = 5;
// The books opened last, newest first (at most kRecentBooks), from the user's settings
// (QSettings); folders that are gone are left out.
QStringList recentBooks();
// Puts the folder first in the list of recent books (once), keeping at most kRecentBooks.
void rememberRecentBook(const QString& folder);

// Why the data folder cannot be used, in Japanese with the folder named ("" when it can be
// entered): missing, a file instead of a folder, or not open to this user.
QString dataFolderProblem(const QString& folder);

// The message shown once at start-up when the data folder cannot be written: the reason, then
// what the user can still do.
QString readOnlyStartMessage(const QString& reason);

// The text of Label11: today's date as YY/MM/DD, then " (", the weekday name and ")".
QString todayCaption();

}  // namespace entry
