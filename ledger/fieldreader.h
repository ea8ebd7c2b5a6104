#pragma once
// The field reader of the month ledger files and the other comma-separated data files.
//
// A file is a sequence of fields as the field scan of ledger/ledgerline.h finds them. Entries
// are three fields each; a file whose field count is not a multiple of three ends with an
// incomplete entry, which is a read failure.
#include <QList>
#include <QString>

#include "ledger/book.h"
#include "ledger/ledgerline.h"
#include <QStringList>

namespace ledger {

// All fields of a text, in order.
QStringList readFields(const QString& text);

// The first field of a text (empty when there is none).
QString firstField(const QString& text);

// The entries of a month ledger file.
struct LedgerRead {
  bool exists = false;    // the file was found
  bool complete = false;  // read to its end without failure
  QList<LedgerLine> entries;  // the entries read before any failure
  // How many of the entries come from lines of exactly three fields before the first line that
  // has another count: the entries that can be trusted when the file fails to read fully.
  qsizetype wellFormedEntries = 0;
  QString error;          // why reading failed, for the user
};

// Splits a decoded text into entries of three fields.
LedgerRead entriesFromText(const QString& text);

// Reads a month ledger file (or any file of three-field entries) through the data store.
LedgerRead readLedger(const Book& book, const QString& fileName);

// The month net of entries: income lines add their amount, all other lines subtract it.
double monthNet(const QList<LedgerLine>& entries);

}  // namespace ledger
