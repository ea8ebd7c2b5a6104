#pragma once
// The balance roll-forward: after a month of an account changes, the carry-over lines of the
// following months up to this month are recomputed and the balance file saved.
#include <QString>

#include "ledger/book.h"

#include "ledger/problems.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include "ledger/fieldreader.h"
#include "ledger/yearmonth.h"

namespace ledger {

// A month file read to be written again: its exact bytes and entries, or why it must not be.
struct MonthRead {
  QString name;        // the file's name on disk (or as formed when missing)
  bool exists = false;
  bool ok = false;     // missing, or decoded and every line one three-field record
  QByteArray bytes;
  QList<EntryValue> entries;  // what each line brings to the month's balance, in file order
  QString problem;     // names the file (and the line), for the user
};
MonthRead readMonthForWrite(const Book& book, const QString& name);

// The month's content with every carry-over line's amount set to the balance (or a carry-over
// line appended, or a new file of that line alone); every other byte is kept. `net` is the
// month's net with that carry-over.
struct CarryRewrite {
  QByteArray bytes;
  double net = 0.0;
  bool changed = true;
};
CarryRewrite rewriteCarryOver(const MonthRead& month, const YearMonth& monthOfFile, double balance);

// readMonthNet: the month net of the account's month file of that month; `fallback` when the
// file is missing or cannot be read to its end.
double readMonthNet(const Book& book, const QString& account, const YearMonth& month, double fallback);

// writeCarryOver: sets the carry-over line of the account's month file of that month to the balance,
// creating the file when it is missing. A file that cannot be read is left exactly as it was.
// Returns false (with the reason in `problems`) when the file was not updated; when it was, and
// `net` is given, sets it to the month net of the file as written.
bool writeCarryOver(const Book& book, const QString& account, const YearMonth& month, double balance,
                   Problems& problems, double* net = nullptr);

// saveBalance: writes the balance file "Z" + account holding the balance in the print form.
bool saveBalance(const Book& book, const QString& account, double balance, Problems& problems);

// rollForward: rolls the account forward from month `from` to the stop month (this month by the
// clock) and saves its balance. It never steps past the stop month: a start month after it
// changes nothing.
// `known`: month files the caller has just written in the same operation, by their names in
// lower case, as readMonthForWrite would read them back; the roll-forward takes them as they are
// rather than reading and decoding them again.
using KnownMonths = QHash<QString, MonthRead>;
// The files rollForward(book, account, from, ...) may change, in the order it records them in a
// running operation's journal: the account's month files after `from` up to the stop month, its
// balance file and "file.tmp". Empty when it changes nothing. For a caller that records them in
// advance together with files of its own (one flush to disk instead of two).
QStringList rollForwardFiles(const QString& account, const YearMonth& from);
void rollForward(const Book& book, const QString& account, const YearMonth& from, Problems& problems,
                    const KnownMonths* known = nullptr);

}  // namespace ledger
