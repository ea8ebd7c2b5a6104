#pragma once
// A fixture book for the whole-action tests: three accounts with 27 months each (2024/03 to
// 2026/05, today being 2026-05-15), transfers between them, balance files and "file.tmp", and
// the multi-file actions that are run on it. Used by the undo tests and the kill-point harness.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>

namespace testbook {

// The files of a folder: name -> bytes (hidden files included, folders left out).
using Folder = QMap<QString, QByteArray>;

// Today's date of the fixture book (2026-05-15).
void setFixtureToday();

// Writes the fixture book into the (empty) working directory.
void writeBook();

// The files of the working directory.
Folder snapshot();
// Makes the working directory hold exactly these files; the journal folder is removed.
void restore(const Folder& folder);

// One action of the main window or the settings window, run window-free as its handler runs it:
// inside one operation named as the handler names it. Returns false when the action reported a
// problem.
struct Action {
  QString name;
  std::function<bool()> run;
};

// Edit of a product 24 months back (account 00, 2024/05): the month and 24 carry-overs.
bool editTwoYearsBack();
// Delete of a transfer line 24 months back with its partner in account 01.
bool deleteTransferTwoYearsBack();
// A transfer from cash to account 02 24 months back.
bool transferTwoYearsBack();
// A receipt of four lines into account 01 24 months back.
bool receiptTwoYearsBack();
// A settings save that adds a fourth account.
bool saveAccountsAddingOne();
// A sort of cash's month 24 months back.
bool sortTwoYearsBack();
// The recurring run of 2024/05 with a list of three lines, one a transfer from account 01 to 02.
bool recurringRunTwoYearsBack();
// An entry in this month, with the grid rebuilt and the balance saved after it.
bool entryThisMonth();

// Every action above, by name.
QList<Action> actions();

}  // namespace testbook
