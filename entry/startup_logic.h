#pragma once
// What the main window does to the data files when it is loaded and activated: the first-run
// set-up, the new-month set-up, and reading the account list and the category menu.
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/problems.h"

namespace entry {

// The first field of a balance file read as a number; empty when the file is missing or
// cannot be read.
std::optional<double> readBalanceFile(const QString& account);

// First-run set-up, run when "Z00" cannot be read: writes 0 into "Z00" and into the balance
// file of every account of the account list. Nothing is written when the account list cannot be
// read. A balance file that exists and reads is left as it is (it holds a real balance).
// Returns whether the set-up ran.
bool firstRunSetup(ledger::Problems& problems);

// Whether the cash account's file of the month exists (any letter case, readable or not).
bool cashMonthFileExists(const QString& nen, const QString& gatu);

// New-month set-up: writes the month file of the cash account and of every account 01 to
// koza_max whose balance file reads, each holding only its carry-over line with that balance in
// the plain form. An existing month file is never touched. Returns the cash balance carried.
double newMonthSetup(const QString& nen, const QString& gatu, int kozaMax, ledger::Problems& problems);

// The account list: its lines in order, or empty when it cannot be read.
std::optional<QStringList> readAccountNames();
// The transfer partner list: "現金", then every line of the account list (blank lines too, so
// that a position is the account number); empty when the list cannot be read.
std::optional<QStringList> readPartnerNames();

// The category names of the menu: the text before each line's first comma. Empty when the
// menu cannot be read or a line holds no comma.
std::optional<QStringList> readCategoryNames();

// The first field of "shohizei.txt"; empty when the file is missing or holds no characters.
std::optional<QString> readTaxRate();

// The data folder the program opens when started from the desktop menu: "quilmo-data" in the
// user's home folder (the run command's default as well).
QString defaultDataFolder();

// Makes the default data folder when it is missing and seeds a starter book into it when it
// holds neither an account list nor a category menu; the working directory is the folder
// afterwards. Returns why it could not (empty when it could).
QString enterDefaultBook(ledger::Problems& problems);

// Why the data folder cannot be used, in Japanese with the folder named ("" when it can be
// entered): missing, a file instead of a folder, or not open to this user.
QString dataFolderProblem(const QString& folder);

// The message shown once at start-up when the data folder cannot be written: the reason, then
// what the user can still do.
QString readOnlyStartMessage(const QString& reason);

// The text of Label11: today's date as YY/MM/DD, then " (", the weekday name and ")".
QString todayCaption();

}  // namespace entry
