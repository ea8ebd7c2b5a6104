#pragma once
// A starter book for a new data folder: a few example accounts, a category menu and a budget,
// so that a newcomer sees a working book at once.
#include <QString>
#include <QStringList>

#include "ledger/problems.h"
#include "ledger/book.h"

namespace settings {

QStringList starterAccounts();
QStringList starterMenu();    // 16 lines: income, 13 spending categories, the two transfer lines
QStringList starterBudget();  // 16 lines matching the menu

// Writes the starter files into the book (one operation) when it has neither an account list nor
// a category menu. An existing file is never overwritten. Returns whether anything was written.
bool seedStarterBook(const ledger::Book& book, ledger::Problems& problems);

}  // namespace settings
