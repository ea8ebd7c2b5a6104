#pragma once
// The rows of the month grid and the balance shown with them.
#include <QList>
#include <QString>
#include <QStringList>

#include "entry/startup_logic.h"
#include "ledger/problems.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace entry {

// The cells of one grid row: day, product, spending, category, income, running balance.
using GridRow = QStringList;

// What the grid shows for one account and month.
struct MonthGrid {
  enum class Kind {
    Entries,  // every line of the file read; rows 1..n map to file lines n..1
    NoData,   // no file, or a file without entries: the row "dataなし"
    Partial,  // a file that cannot be read to its end: the lines before the first unreadable
              // one, under a marker row (so rows no longer map to file lines)
  };
  Kind kind = Kind::NoData;
  QList<GridRow> rows;  // rows 1.. in display order (row 1 first)
  double balance = 0;   // the month net (Entries only)
  QString error;        // why the file could not be read fully
};

// Builds the grid rows of the account's month file of the month.
MonthGrid buildMonthGrid(const ledger::Book& book, const QString& account, const ledger::YearMonth& month);

// The row shown when a month has no readable entries.
GridRow noDataRow();
// The marker row shown above the rows read from a file with an unreadable line.
GridRow unreadableMarkerRow();

// Whether the grid's balance should be saved into the balance file: only for a fully read
// month with entries that is this month by the clock.
bool shouldSaveBalance(const MonthGrid& grid, const ledger::YearMonth& month);

// Writes the balance file "Z" + account holding the balance box's text, unless the file already
// holds that balance (in that form or another the program writes, such as " 1700 "): showing a
// month must not rewrite a balance that is right. `known`, the same account's file as read a
// moment before in the same action, spares reading it again.
bool saveShownBalance(const ledger::Book& book, const QString& account, const QString& zandakaText, ledger::Problems& problems,
                      const BalanceFile* known = nullptr);

// The account switch's reading of the balance file: its value, and whether it had to be created
// (a missing or unreadable file is created holding 0).
double switchAccountBalance(const ledger::Book& book, const QString& account, ledger::Problems& problems);
// The same with the file already read (readBalance); a file created here holding 0 no longer
// has known bytes.
double switchAccountBalance(const ledger::Book& book, BalanceFile& file, ledger::Problems& problems);

}  // namespace entry
