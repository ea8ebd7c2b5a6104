/*
 * Builds the mark that readSteadily compares before and after a reading, plus the waits and lock
 * calls it falls back on. writeMark joins the modification time and inode of the book folder and
 * the journal folder with the journal's sorted entry names. It flags writing when an entry ends in
 * an in-progress suffix and the lock has a holder. markBeforeReading polls that mark until no live
 * writer remains or the wait time runs out.
 */
#include "ledger/steadyread.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include "ledger/datastore_internal.h"
#include "ledger/journal.h"

namespace ledger {

namespace {

// A path that cannot be stat'ed gives "-", so a missing folder still compares equal. The inode
// makes a folder that has been replaced count as a change.
QByteArray modified(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QByteArrayLiteral("-");
  return QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '.' +
         QByteArray::number(qulonglong(st.st_ino));
}

}  // namespace

WriteMark writeMark(const Book& book) {
  WriteMark m;
  // A null book gives an empty mark that is not writing.
  if (book.isNull()) return m;
  const QString journal = book.filePath(kJournalFolder);
  m.mark = modified(book.folder()) + ' ' + modified(journal);
  QList<QByteArray> names;
  bool underWay = false;
  if (DIR* dir = ::opendir(QFile::encodeName(journal).constData())) {
    while (const dirent* e = ::readdir(dir)) {
      const QByteArray name(e->d_name);
      if (name.startsWith('.')) continue;
      names.append(name);
      underWay = underWay || name.endsWith(".open") || name.endsWith(".undoing") || name.endsWith(".redoing");
    }
    ::closedir(dir);
  }
  // readdir's order is not fixed, so the names are sorted to make the same set of records give the
  // same mark.
  std::sort(names.begin(), names.end());
  for (const QByteArray& n : names) m.mark += ' ' + n;
  // A record under way is another program's action only while that program lives (holds the
  // lock); one left by a program that is gone changes nothing any more.
  m.writing = underWay && !lockHolder(book).isEmpty();
  return m;
}

namespace detail {

WriteMark markBeforeReading(const Book& book, const QElapsedTimer& since) {
  WriteMark m = writeMark(book);
  int pause = 2;
  // The pauses double from 2 ms and stay at 50 ms once reached.
  while (m.writing && since.elapsed() < lockWait()) {
    QThread::msleep(pause);
    pause = qMin(pause * 2, 50);
    m = writeMark(book);
  }
  return m;
}

// Allows at most 20 lock-free attempts, and only within the writers' wait time.
bool keepTrying(const QElapsedTimer& since, int attempts) { return attempts < 20 && since.elapsed() < lockWait(); }

QString lockForReading(const Book& book) { return acquireBookLock(book); }
void unlockAfterReading(const Book& book) { releaseBookLock(book); }

}  // namespace detail

}  // namespace ledger
