#pragma once
// The operation journal: every user action that changes data files is one operation, whose
// changes are either all kept or, after a crash and the next start, all taken back; a finished
// operation can be undone and redone.
//
// How an action uses it: open one `Operation` at the start of the handler (the grid rebuild and
// every other write that follows from the action belong inside it) and let it end with the
// handler:
//
//     bool someUseCase(const ledger::Book& book, ...) {
//       ledger::Operation op(book, QStringLiteral("入力 0510パン"));  // the action's name, shown in
//       ...everything the action writes...                        // the undo menu and messages
//     }                                                           // the operation ends here
//
// Nothing else is needed: writeBytes, writeText, writeLines, appendLines and removeFile of
// ledger/datastore.h take part on their own. Operations opened inside a running one of the same
// book join it (only the outermost one counts), so every use case that changes a book opens its
// own, and a window or command that opens one around several still works. A write outside any
// operation fails where operations are required (ledger/book.h: the test builds), so a
// forgotten operation shows in the tests.
//
// What the journal does (in the hidden folder ".quilmo" of the book's folder):
//  - Before an operation first changes or creates a data file, the file's present bytes (or its
//    absence) are written to the operation's record and flushed to disk. A write that leaves a
//    file's bytes as they are is skipped and not recorded.
//  - When the operation ends, what it left in each file is added and the record is marked
//    complete. An operation that changed nothing leaves no record.
//  - When the record cannot be written (a full disk, a folder that cannot be written), the file
//    is not changed and the write fails with a message saying so. When any write of an operation
//    fails, the operation's later writes are refused and, when it ends, every file it changed
//    goes back to what it held before: a failure never leaves half an action behind.
//  - The last kJournalKeep finished operations are kept (across restarts); older records are
//    removed. Deleting the folder loses only the undo history.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ledger/book.h"

namespace ledger {

// The hidden folder of the data folder that holds the journal.
inline const QString kJournalFolder = QStringLiteral(".quilmo");

// How many finished operations are kept for undo.
inline constexpr int kJournalKeep = 50;

// What an operation is to the user: an action that can be undone, or upkeep that the program
// does by itself (saving the balance the grid shows), which is all-or-nothing too but is not
// offered for undo and leaves the actions that can be redone as they are.
enum class OperationKind { Action, Upkeep };

// One user action as one all-or-nothing operation on the data files (see above).
class Operation {
 public:
  Operation(const Book& book, const QString& action, OperationKind kind = OperationKind::Action);
  ~Operation();  // ends the operation, as commit() does, unless it has already ended
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Renames the action (shown in the undo menu); takes effect when called before the first
  // change for start-up recovery messages too.
  void setName(const QString& action);
  // Ends the operation now: its changes are kept and it can be undone.
  void commit();
  // Ends the operation now, taking back every change it made.
  void rollback();
  // Whether a write of this operation has failed (the operation will be taken back).
  bool failed() const;
  // Why it failed (empty when it has not).
  QString failure() const;

 private:
  Book book_;
  bool ended_ = false;
};

// Whether an operation is running.
bool operationRunning(const Book& book);

// Records the present bytes of these files (bare names) in the running operation's journal in
// one flushed step, for an action that knows in advance which files it will change: one flush
// instead of one per file. Changes nothing on disk but the journal; does nothing outside an
// operation. When it cannot be recorded, each file is recorded on its own when it changes.
void willChange(const Book& book, const QStringList& names);

// One writer at a time: an operation, start-up recovery, undo and redo hold the book's writer lock
// (a lock on the book's folder that the kernel drops when the process ends, so no stale lock is
// left by a crash). A writer that finds it held by another program waits up to this long, then
// refuses: nothing is written and the failure names the program that holds it. 5 seconds unless
// the environment variable QUILMO_LOCK_WAIT_MS says otherwise.
void setLockWait(int milliseconds);
int lockWait();
// Told when a writer starts waiting for the lock (true) and when it stops (false), so that a
// window can show it is busy.
using LockWaitObserver = std::function<void(bool waiting)>;
void setLockWaitObserver(LockWaitObserver observer);
// The program that holds the book's writer lock, as the user is told ("quilmo-cli（プロセス 1234、
// 20:31:05 に起動）"), or empty when no other program holds it.
QString lockHolder(const Book& book);

// Called after a running operation was taken back because one of its writes failed, with the
// action's name and a message for the user (which names the failure), so that a window can say
// so and show the files as they are now. Empty: nobody is told.
using TakenBackObserver = std::function<void(const QString& action, const QString& message)>;
void setTakenBackObserver(TakenBackObserver observer);

// The outcome of start-up recovery, undo and redo.
struct JournalOutcome {
  bool ok = true;       // false: refused or failed (see message)
  bool changed = false; // data files were changed
  QString action;       // the name of the action concerned
  QString program;      // undo and redo: the program that made it (empty when not known)
  QString message;      // for the user (empty when there is nothing to say)
};

// Start-up recovery: an operation that was not marked complete (the program ended during it)
// is taken back: every file it changed gets its previous bytes again and every file it created
// is removed. An undo or redo that was cut short is taken back the same way. Run before anything
// else reads the book; `message` names the action for the user. A record that cannot be taken
// back (a folder that cannot be written) is kept for the next start. Only records of programs
// that are gone are taken back: while another program holds the book's writer lock nothing is
// done (its records are of actions under way), and the next operation that takes the lock does it.
JournalOutcome recoverInterrupted(const Book& book);

// The actions that a crash cut short and that recovery has not yet taken back, with the record
// file each is in (".quilmo/NNNNNNNN.open"), oldest first. Reads only: for the commands that must
// not write, so that they can say the book may be half changed.
struct InterruptedAction {
  QString record;
  QString action;
};
QList<InterruptedAction> interruptedActions(const Book& book);

// Undo and redo across programs: the journal is the book's, shared by every program that writes
// it, so undo takes back the book's newest action whoever made it. Each record names the program
// that made it, so that a window can say so and ask before it takes back another program's
// action; and undo and redo take the id of the step the user was shown, and refuse when another
// program acted in between (what would be taken back is then not what the user chose). An action
// that a later one built on is never taken back: the later one is newer and comes first, and
// undo refuses when a file no longer holds what the action left.
struct JournalStep {
  qint64 id = 0;             // the record's number
  QString action;            // the action's name
  QString program;           // the program that made it ("quilmo", "quilmo-cli"; empty when not known)
  bool thisProcess = false;  // made by this very process
};
// What undo would take back and redo would do again.
std::optional<JournalStep> nextUndo(const Book& book);
std::optional<JournalStep> nextRedo(const Book& book);
// This program's name as the records give it.
QString thisProgram();

// The name of the action that undo would take back, or empty when there is none.
QString undoName(const Book& book);
// The name of the action that redo would do again, or empty when there is none.
QString redoName(const Book& book);

// Undo: the most recent finished operation is taken back, every file it touched getting the
// bytes it held before; refused (nothing changed) when a file no longer holds what the
// operation left, or when `expected` (a JournalStep's id; 0: any) is no longer the newest.
// Itself one all-or-nothing step.
JournalOutcome undoLast(const Book& book, qint64 expected = 0);
// Redo: the most recently undone operation is done again (refused when a file no longer holds
// what undo left, or when `expected` is no longer the one to redo).
JournalOutcome redoNext(const Book& book, qint64 expected = 0);

}  // namespace ledger
