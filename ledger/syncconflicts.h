#pragma once
// A book kept in a folder that a file-sync tool shares between computers: when two of them
// change a file at once, the tool keeps the other version beside it under a name of its own
// ("G002405.sync-conflict-20240512-101500-ABCDEFG.d20", "口座名 (conflicted copy 2024-05-12).dat",
// ...). Such copies are never read as the book's data (no reader of the book takes a name that
// is not exactly a data file's); these functions name them, so that the user can merge them.
#include <QString>
#include <QStringList>

#include "ledger/book.h"

namespace ledger {

// Whether the name is one that a file-sync tool gives a conflicting copy: Syncthing
// (".sync-conflict-"), Dropbox and Nextcloud ("conflicted copy"), ownCloud ("_conflict-"),
// Seafile ("SFConflict"), Resilio (".Conflict"), and the "-conflict-" of others.
bool isSyncConflictName(const QString& name);

// The conflict copies in the book's folder, sorted.
QStringList syncConflictCopies(const Book& book);

// What the user is told about them: which they are, that they are not read, and what to do.
// Empty when there are none.
QString syncConflictMessage(const QStringList& copies);

// The same for one copy, as `quilmo-cli check` reports each.
QString syncConflictAdvice();

}  // namespace ledger
