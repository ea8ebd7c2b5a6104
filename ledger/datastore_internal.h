#pragma once
// What the data store and the operation journal share inside ledger/; nothing outside ledger/
// includes this.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "ledger/book.h"
#include "ledger/datastore.h"

namespace ledger::detail {

// Lower-case name -> actual name of the files in a book's folder. The listing is kept until the
// folder's modification time changes, so that looking up hundreds of month files lists the
// folder once. Writes through the store keep it up to date themselves.
struct NameIndex {
  bool listed = false;
  qint64 sec = -1;
  qint64 nsec = -1;
  QHash<QString, QString> byLower;
};

// A file's state as the journal records it: its bytes, or its absence.
struct FileState {
  QString name;
  bool exists = false;
  QByteArray bytes;
  bool operator==(const FileState& o) const { return exists == o.exists && (!exists || bytes == o.bytes); }
};

// A journal record file: ".quilmo/NNNNNNNN.STATE" of the book.
struct RecordFile {
  qint64 seq = 0;
  QString state;
  // The path relative to the book's folder (what messages and the fault hook see).
  QString path() const;
};

// A file the running operation has touched.
struct Touch {
  QString key;
  FileState before;
  bool written = false;
  FileState after;
};

// The running operation of a book.
struct Active {
  int depth = 0;
  QString action;
  RecordFile record;
  int fd = -1;
  qint64 goodSize = 0;
  QList<Touch> files;
  QHash<QString, int> byKey;
  bool failed = false;
  QString failure;
  bool abandon = false;
  bool upkeep = false;  // the outermost operation is upkeep, not an action
  bool holdsLock = false;  // the outermost operation took the book's writer lock
};

// Everything the store and the journal keep about one open book.
struct BookState {
  QString folder;  // absolute, clean
  NameIndex index;
  quint64 changes = 0;  // files of the folder written or removed through this process (changeCount)
  bool readOnly = false;
  Active active;
  // The writer lock of the book (ledger/booklock.cpp): the locked folder's descriptor while this
  // process holds it, and how many holders in this process share it.
  int lockFd = -1;
  int lockDepth = 0;
};

// Asks the fault hook whether a step may go on.
bool stepAllowed(WriteStep step, const QString& name);
// The reason for a failed system call, in Japanese with the system's own text after it.
QString reasonText(int err);
// The actual name of an existing file matching `name` in any letter case, or empty.
QString existingName(const Book& book, const QString& name);
// Puts the bytes in place as the file `actual` of the book (temporary file, flush, rename);
// returns the errno of a failure or 0. Not journaled.
int replaceRaw(const Book& book, const QString& actual, const QByteArray& bytes);
// Removes the file `actual` of the book (a missing one is not an error); returns the errno or 0.
// Not journaled.
int removeRaw(const Book& book, const QString& actual);

// The journal's part in a change of a data file (ledger/journal.cpp). Before: returns an error
// text to refuse the change (nothing changed), or empty to go on; sets *unchanged when the file
// already is exactly as it would become, so the write can be skipped.
QString journalBeforeChange(const Book& book, const QString& actual, bool newExists, const QByteArray& newBytes,
                            bool* unchanged);
// After the change was made.
void journalAfterChange(const Book& book, const QString& actual, bool exists, const QByteArray& bytes);
// The change failed: the running operation is to be taken back.
void journalChangeFailed(const Book& book, const QString& error);

// The book's writer lock (ledger/booklock.cpp): an exclusive flock on the book's folder, which
// the kernel releases when the process ends. Holders in one process share it (counted).
// acquireBookLock waits for it up to the wait time (telling the wait observer) and returns empty
// when held, or the message naming the program that holds it. A folder that cannot be locked
// (one that is missing, or a file system without locks) is written without the lock.
// `fresh`, when given, tells whether this call took the lock (rather than sharing it).
QString acquireBookLock(const Book& book, bool* fresh = nullptr);
void releaseBookLock(const Book& book);
// Takes the lock only when it is free at once: true when this process now holds it (release it
// again), false when another program holds it.
bool tryBookLock(const Book& book);

}  // namespace ledger::detail
