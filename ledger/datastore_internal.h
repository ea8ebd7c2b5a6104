#pragma once
// What the data store and the operation journal share inside ledger/; nothing outside ledger/
// includes this.
#include <QByteArray>
#include <QString>

#include "ledger/datastore.h"

namespace ledger::detail {

// Asks the fault hook whether a step may go on.
bool stepAllowed(WriteStep step, const QString& name);
// The reason for a failed system call, in Japanese with the system's own text after it.
QString reasonText(int err);
// The actual name of an existing file matching `name` in any letter case, or empty.
QString existingName(const QString& name);
// Puts the bytes in place as the file `actual` (temporary file, flush, rename); returns the
// errno of a failure or 0. Not journaled.
int replaceRaw(const QString& actual, const QByteArray& bytes);
// Removes the file `actual` (a missing one is not an error); returns the errno or 0. Not
// journaled.
int removeRaw(const QString& actual);

// The journal's part in a change of a data file (ledger/journal.cpp). Before: returns an error
// text to refuse the change (nothing changed), or empty to go on; sets *unchanged when the file
// already is exactly as it would become, so the write can be skipped.
QString journalBeforeChange(const QString& actual, bool newExists, const QByteArray& newBytes, bool* unchanged);
// After the change was made.
void journalAfterChange(const QString& actual, bool exists, const QByteArray& bytes);
// The change failed: the running operation is to be taken back.
void journalChangeFailed(const QString& error);

}  // namespace ledger::detail
