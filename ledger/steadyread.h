#pragma once
// Reading the book while other programs may be writing it, without taking their lock.
//
// Readers (the report, search, export, the charts' balances, check without --repair) take no
// lock: a long report must not hold up an entry, and a reader must work on a book it cannot write.
// Instead a reading is bracketed by a look at the journal, the way a sequence lock works: every
// writer of the book records an action in the journal folder (".quilmo") before it changes the
// first file and renames or removes that record when it ends, and replaces each data file by
// renaming a new one into place. So a reading that starts while no live writer has an action
// under way, and after which the journal's records and the two folders are as they were before
// it, read no half of any action. Otherwise it is read again: at once when something changed,
// after the writer has finished when one was under way. A book that keeps changing all the time
// is read under the writers' lock at last (waiting as a writer waits), so that the reading ends.
#include <QByteArray>
#include <QElapsedTimer>
#include <utility>

#include "ledger/book.h"

namespace ledger {

// The journal's and the folder's state as a reader compares it.
struct WriteMark {
  QByteArray mark;       // the records' names and the two folders' modification times
  bool writing = false;  // another live program has an action under way
};
WriteMark writeMark(const Book& book);

namespace detail {
// Waits (a little at a time, up to the writers' wait time counted by `since`) while another
// program has an action under way; the mark to compare after the reading.
WriteMark markBeforeReading(const Book& book, const QElapsedTimer& since);
// Whether a reading may go on being tried without the lock.
bool keepTrying(const QElapsedTimer& since, int attempts);
// The writers' lock for the last reading (empty) or why it could not be had.
QString lockForReading(const Book& book);
void unlockAfterReading(const Book& book);
}  // namespace detail

// Runs `read` (which only reads the book) so that it sees no half of another program's action;
// its result is that of the reading that saw none.
template <typename Read>
auto readSteadily(const Book& book, Read&& read) -> decltype(read()) {
  QElapsedTimer since;
  since.start();
  for (int attempt = 1;; ++attempt) {
    const WriteMark before = detail::markBeforeReading(book, since);
    if (!before.writing) {
      auto result = read();
      if (writeMark(book).mark == before.mark) return result;
    }
    if (!detail::keepTrying(since, attempt)) break;
  }
  const bool locked = detail::lockForReading(book).isEmpty();
  auto result = read();
  if (locked) detail::unlockAfterReading(book);
  return result;
}

}  // namespace ledger
