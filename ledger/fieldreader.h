#pragma once
// The field reader of the month ledger files and the other comma-separated data files.
//
// A file is a sequence of fields: a field begins after any blanks; a field that begins with a
// double quote runs to the next double quote; any other field ends at the next comma or at the
// end of the line. Entries are three fields each; a file whose field count is not a multiple of
// three ends with an incomplete entry, which is a read failure.
#include <QList>
#include <QString>

#include "ledger/book.h"
#include <QStringList>

namespace ledger {

// All fields of a text, in order.
QStringList readFields(const QString& text);

// The first field of a text (empty when there is none).
QString firstField(const QString& text);

// One ledger line as read: date-and-product, category, amount (texts as read).
struct LedgerEntry {
  QString f1;
  QString f2;
  QString f3;
};

// The entries of a month ledger file.
struct LedgerRead {
  bool exists = false;    // the file was found
  bool complete = false;  // read to its end without failure
  QList<LedgerEntry> entries;  // the entries read before any failure
  // How many of the entries come from lines of exactly three fields before the first line that
  // has another count: the entries that can be trusted when the file fails to read fully.
  qsizetype wellFormedEntries = 0;
  QString error;          // why reading failed, for the user
};

// Splits a decoded text into entries of three fields.
LedgerRead entriesFromText(const QString& text);

// Reads a month ledger file (or any file of three-field entries) through the data store.
LedgerRead readLedger(const Book& book, const QString& fileName);

// Whether the category text counts as income (category 1 or 16) for the balance.
bool isIncomeCategory(const QString& categoryText);

// The month net of entries: income lines add their amount, all other lines subtract it.
double monthNet(const QList<LedgerEntry>& entries);

}  // namespace ledger
