#pragma once
// Ledger operations that several windows share.
#include <QString>

#include "ledger/book.h"
#include <QList>
#include <QStringList>
#include <optional>

#include "ledger/ledgerline.h"
#include "ledger/problems.h"
#include "ledger/yearmonth.h"

namespace ledger {

// The balance brought forward into a month of an account: the net of the latest month before it
// that has a file, or 0 when there is none.
double balanceBroughtForward(const Book& book, const QString& account, const YearMonth& month);
// The same, empty (with the reason in `problem`) when that earlier month cannot be read.
std::optional<double> balanceBroughtForward(const Book& book, const QString& account, const YearMonth& month,
                                            QString* problem);

// Makes sure the account's month file of the month exists. A missing one is created holding its
// carry-over line with the balance brought forward, so that the months before it are not lost
// from the balance. Returns false (with the reason) when it could not be created.
bool ensureMonthFile(const Book& book, const QString& account, const YearMonth& month, Problems& problems);

// Appends ledger lines to the account's month file of the month in one atomic step, creating the file
// as ensureMonthFile does, with the guards of postLines but no roll-forward. Returns false
// (nothing appended) on failure.
bool appendToMonth(const Book& book, const QString& account, const YearMonth& month, const QStringList& lines,
                   Problems& problems);

// One ledger line to be added to an account's month file.
struct NewLine {
  QString account;  // two digits
  YearMonth month;
  QString line;     // the whole ledger line, without its line end
};

// Writes a set of ledger lines (an entry, a transfer pair, a receipt, a recurring run) as one
// step, then rolls each touched account forward once from its earliest touched month.
//  - Every target month file must read completely: a file with a line that does not read as
//    one three-field record is refused, naming the file and the line, and nothing is written.
//  - A missing month file is created starting with its carry-over line, holding the balance
//    brought forward from the account's latest earlier month.
//  - A last line without its line end is ended with CR LF before the new lines follow it.
//  - When any file cannot be written, the files already written go back to their previous
//    content, so that no half of a transfer pair stays behind; false is returned.
// The lines of one file keep their order. Inside an operation, the month files and what the
// roll-forwards may rewrite go into its journal in one step before the first file is written.
// Returns true when every line was written (problems of the roll-forward that followed may still
// have been added).
bool postLines(const Book& book, const QList<NewLine>& lines, Problems& problems);

// Why the month file's text cannot be trusted for writing: the first line that does not read as
// exactly one three-field record (named with the file and the line number), or empty when the
// whole text reads.
QString unreadableLineProblem(const QString& fileName, const QString& text);
// The same check; when the whole text reads, `entries` (when given) gets its entries, the same as
// entriesFromText (ledger/fieldreader.h) gives, from the same pass over the lines, as views into
// `text` (valid while it is).
QString checkedEntries(const QString& fileName, const QString& text, QList<LedgerLineView>* entries);

}  // namespace ledger
