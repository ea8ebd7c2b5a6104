#pragma once
// A fixture book for the whole-action tests: three accounts with 27 months each (2024/03 to
// 2026/05, today being 2026-05-15), transfers between them, balance files and "file.tmp", and
// the multi-file actions that are run on it. Used by the undo tests and the kill-point harness.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>

#include "ledger/book.h"

namespace testbook {

// The files of a folder: name -> bytes (hidden files included, folders left out).
using Folder = QMap<QString, QByteArray>;

// Today's date of the fixture book (2026-05-15).
void setFixtureToday();

// Writes the fixture book into the (empty) folder of the book.
void writeBook(const ledger::Book& book);

// The files of the book's folder.
Folder snapshot(const ledger::Book& book);
// Makes the book's folder hold exactly these files; the journal folder is removed.
void restore(const ledger::Book& book, const Folder& folder);

// One action of the main window or the settings window, run window-free as its handler runs it:
// inside one operation named as the handler names it. Returns false when the action reported a
// problem.
struct Action {
  QString name;
  std::function<bool(const ledger::Book&)> run;
};

// Edit of a product 24 months back (account 00, 2024/05): the month and 24 carry-overs.
bool editTwoYearsBack(const ledger::Book& book);
// Delete of a transfer line 24 months back with its partner in account 01.
bool deleteTransferTwoYearsBack(const ledger::Book& book);
// A transfer from cash to account 02 24 months back.
bool transferTwoYearsBack(const ledger::Book& book);
// A receipt of four lines into account 01 24 months back.
bool receiptTwoYearsBack(const ledger::Book& book);
// A settings save that adds a fourth account.
bool saveAccountsAddingOne(const ledger::Book& book);
// A sort of cash's month 24 months back.
bool sortTwoYearsBack(const ledger::Book& book);
// The recurring run of 2024/05 with a list of three lines, one a transfer from account 01 to 02.
bool recurringRunTwoYearsBack(const ledger::Book& book);
// A restore of a backup (made outside the book of a copy changed 24 months back and given a
// fourth account), as the backup window runs it.
bool restoreBackupOfAnotherState(const ledger::Book& book);
// An import of a six-line bank statement into account 01, listed newest first: one line already
// there, lines 24 months back and later, a transfer to account 02 and a remembered rule.
bool importStatementTwoYearsBack(const ledger::Book& book);
// An entry in this month, with the grid rebuilt and the balance saved after it.
bool entryThisMonth(const ledger::Book& book);

// Every action above, by name.
QList<Action> actions();

}  // namespace testbook
