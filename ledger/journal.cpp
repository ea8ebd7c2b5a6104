#include "ledger/journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "ledger/datastore.h"
#include "ledger/datastore_internal.h"

namespace ledger {

QString detail::RecordFile::path() const {
  return QStringLiteral("%1/%2.%3").arg(kJournalFolder).arg(seq, 8, 10, QLatin1Char('0')).arg(state);
}

namespace {

using detail::reasonText;
using detail::stepAllowed;

// Whether the journal holds records of actions, undos or redos that did not finish.
bool hasInterruptedRecords(const Book& book);
// Start-up recovery's work, by a caller that holds the book's writer lock.
JournalOutcome recoverLocked(const Book& book);

// Record files: ".quilmo/NNNNNNNN.EXT", NNNNNNNN a sequence number, EXT the record's state:
//   open     an operation running (or cut short: to be taken back at start-up)
//   op       a finished operation (can be undone)
//   undoing  an undo running (cut short: its files go back to what the operation left)
//   undone   an undone operation (can be redone)
//   redoing  a redo running (cut short: its files go back to what they held before)
// A state changes by renaming the file, which the file system does in one step.
//
// A record is "QUILMO-JOURNAL 1\n" followed by entries, each a header line and its bytes:
//   name LEN\n ACTION \n                    the action's name (UTF-8); the last one counts
//   by LEN\n PROGRAM PROCESS \n              the program that made it and a token of its process
//   before E NLEN BLEN\n NAME BYTES \n      a file's state before the operation (E: 1 exists)
//   after E NLEN BLEN\n NAME BYTES \n       a file's state the operation left
//   end\n                                   the operation is complete
// An entry cut short at the end of the file is ignored: it was never flushed, so the file it
// names was not changed yet.
const QByteArray kMagic = QByteArrayLiteral("QUILMO-JOURNAL 1\n");
const QString kOpen = QStringLiteral("open");
const QString kDone = QStringLiteral("op");
const QString kUndoing = QStringLiteral("undoing");
const QString kUndone = QStringLiteral("undone");
const QString kRedoing = QStringLiteral("redoing");

using detail::Active;
using detail::FileState;
using detail::RecordFile;
using detail::Touch;

struct Record {
  QString action;
  QString program;  // the program that made it (empty in records of earlier versions)
  QString process;  // a token of the process that made it
  QList<FileState> before;
  QList<FileState> after;
  bool complete = false;
};

// The record file's path on disk.
QString diskPath(const Book& book, const RecordFile& rf) { return book.filePath(rf.path()); }
QByteArray diskBytes(const Book& book, const RecordFile& rf) { return QFile::encodeName(diskPath(book, rf)); }
QString journalDir(const Book& book) { return book.filePath(kJournalFolder); }

QByteArray nameEntry(const QString& action) {
  const QByteArray utf8 = action.toUtf8();
  return "name " + QByteArray::number(utf8.size()) + '\n' + utf8 + '\n';
}

// A token that no other process has: its id (read each time, so that a forked child differs)
// with a random number drawn once (ids are reused).
QString processToken() {
  static const QString drawn = QString::number(QRandomGenerator::system()->generate64(), 36);
  return QString::number(::getpid()) + QLatin1Char('-') + drawn;
}

QByteArray byEntry() {
  const QByteArray utf8 = (thisProgram() + QLatin1Char(' ') + processToken()).toUtf8();
  return "by " + QByteArray::number(utf8.size()) + '\n' + utf8 + '\n';
}

QByteArray stateEntry(const char* tag, const FileState& s) {
  const QByteArray name = s.name.toUtf8();
  const QByteArray& bytes = s.exists ? s.bytes : QByteArray();
  return QByteArray(tag) + ' ' + (s.exists ? '1' : '0') + ' ' + QByteArray::number(name.size()) + ' ' +
         QByteArray::number(bytes.size()) + '\n' + name + bytes + '\n';
}

Record parseRecord(const QByteArray& data) {
  Record r;
  if (!data.startsWith(kMagic)) return r;
  qsizetype pos = kMagic.size();
  while (pos < data.size()) {
    const qsizetype nl = data.indexOf('\n', pos);
    if (nl < 0) break;
    const QList<QByteArray> parts = data.mid(pos, nl - pos).split(' ');
    const QByteArray& tag = parts.value(0);
    if (tag == "end" && parts.size() == 1) {
      r.complete = true;
      pos = nl + 1;
      continue;
    }
    if (tag == "name" && parts.size() == 2) {
      bool ok = false;
      const qsizetype len = parts[1].toLongLong(&ok);
      if (!ok || len < 0 || nl + 1 + len >= data.size() || data[nl + 1 + len] != '\n') break;
      r.action = QString::fromUtf8(data.mid(nl + 1, len));
      pos = nl + 1 + len + 1;
      continue;
    }
    if (tag == "by" && parts.size() == 2) {
      bool ok = false;
      const qsizetype len = parts[1].toLongLong(&ok);
      if (!ok || len < 0 || nl + 1 + len >= data.size() || data[nl + 1 + len] != '\n') break;
      const QString by = QString::fromUtf8(data.mid(nl + 1, len));
      r.program = by.section(QLatin1Char(' '), 0, 0);
      r.process = by.section(QLatin1Char(' '), 1);
      pos = nl + 1 + len + 1;
      continue;
    }
    if ((tag == "before" || tag == "after") && parts.size() == 4) {
      bool ok1 = false, ok2 = false;
      const qsizetype nlen = parts[2].toLongLong(&ok1);
      const qsizetype blen = parts[3].toLongLong(&ok2);
      const qsizetype endAt = nl + 1 + nlen + blen;
      if (!ok1 || !ok2 || nlen <= 0 || blen < 0 || endAt >= data.size() || data[endAt] != '\n') break;
      FileState s;
      s.exists = parts[1] == "1";
      s.name = QString::fromUtf8(data.mid(nl + 1, nlen));
      s.bytes = data.mid(nl + 1 + nlen, blen);
      // A name with a folder in it is not one this journal wrote: ignore the whole record.
      if (s.name.contains(QLatin1Char('/')) || s.name == QStringLiteral("..") || s.name == QStringLiteral(".")) {
        r = Record();
        return r;
      }
      (tag == "before" ? r.before : r.after).append(s);
      pos = endAt + 1;
      continue;
    }
    break;
  }
  return r;
}

// The record files of the journal, oldest first.
QList<RecordFile> listRecords(const Book& book) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{8})\\.(open|op|undoing|undone|redoing)$"));
  QList<RecordFile> out;
  const QStringList names = QDir(journalDir(book)).entryList(QDir::Files | QDir::Hidden);
  for (const QString& n : names) {
    const auto m = pattern.match(n);
    if (m.hasMatch()) out.append(RecordFile{m.captured(1).toLongLong(), m.captured(2)});
  }
  std::sort(out.begin(), out.end(), [](const RecordFile& a, const RecordFile& b) { return a.seq < b.seq; });
  return out;
}

bool readWhole(const QString& path, QByteArray* out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *out = f.readAll();
  return f.error() == QFileDevice::NoError;
}

Record readRecord(const Book& book, const RecordFile& rf) {
  QByteArray data;
  if (!readWhole(diskPath(book, rf), &data)) return Record();
  return parseRecord(data);
}

// The present state of a data file; false when it exists but cannot be read.
bool currentState(const Book& book, const QString& name, FileState* s) {
  s->name = name;
  const QString actual = detail::existingName(book, name);
  s->exists = !actual.isEmpty();
  s->bytes.clear();
  if (!s->exists) return true;
  s->name = actual;
  return readWhole(book.filePath(actual), &s->bytes);
}

// Flushes a folder's entries (new, renamed or removed files) to disk; errno or 0. `folder` is
// relative to the book's folder ("." for the book's folder itself), as the fault hook sees it.
int syncFolder(const Book& book, const QString& folder) {
  if (!stepAllowed(WriteStep::Flush, folder)) return ENOSPC;
  const QString path = folder == QStringLiteral(".") ? book.folder() : book.filePath(folder);
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd);
  const int err = rc != 0 ? errno : 0;
  ::close(fd);
  // Some file systems cannot flush a folder; the entries still go to disk with the next flush.
  return (err == EINVAL || err == EBADF) ? 0 : err;
}

// Removes a record file (the hook sees its path); false when it is still there.
bool removeRecordFile(const Book& book, const RecordFile& rf) {
  if (!stepAllowed(WriteStep::Remove, rf.path())) return false;
  return QFile::remove(diskPath(book, rf));
}

int renameRecord(const Book& book, const RecordFile& from, const RecordFile& to) {
  if (!stepAllowed(WriteStep::Rename, to.path())) return ENOSPC;
  if (::rename(diskBytes(book, from).constData(), diskBytes(book, to).constData()) != 0) return errno;
  return syncFolder(book, kJournalFolder);
}

// Gives each file the state (its bytes, or absence); files already so are left alone. Returns
// the problems met (empty when every file holds its state).
QStringList putStates(const Book& book, const QList<FileState>& states) {
  QStringList problems;
  for (auto it = states.crbegin(); it != states.crend(); ++it) {
    FileState now;
    if (currentState(book, it->name, &now) && now == *it) continue;
    const QString actual = now.exists ? now.name : it->name;
    const int err = it->exists ? detail::replaceRaw(book, actual, it->bytes) : detail::removeRaw(book, actual);
    if (err) problems.append(QStringLiteral("%1 を元に戻せませんでした（%2）").arg(actual, reasonText(err)));
  }
  if (problems.isEmpty()) {
    if (const int err = syncFolder(book, QStringLiteral(".")))
      problems.append(QStringLiteral("フォルダーの内容をディスクに書けませんでした（%1）").arg(reasonText(err)));
  }
  return problems;
}

// The first file whose present state differs from the expected one; empty when none.
QString firstChanged(const Book& book, const QList<FileState>& expected) {
  for (const FileState& s : expected) {
    FileState now;
    if (!currentState(book, s.name, &now) || !(now == s)) return s.name;
  }
  return QString();
}

// Appends bytes to the running record and flushes them; errno or 0. A failed append is cut
// off again so that the record stays readable.
int appendDurable(Active& a, const QByteArray& bytes) {
  const QString path = a.record.path();
  if (!stepAllowed(WriteStep::Write, path)) return ENOSPC;
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(a.fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (::ftruncate(a.fd, a.goodSize) != 0 || ::lseek(a.fd, a.goodSize, SEEK_SET) < 0) a.failed = true;
      return err;
    }
    done += n;
  }
  if (!stepAllowed(WriteStep::Flush, path)) return ENOSPC;
  if (::fdatasync(a.fd) != 0) return errno;
  a.goodSize += bytes.size();
  return 0;
}

qint64 nextSequence(const Book& book) {
  const QList<RecordFile> records = listRecords(book);
  return records.isEmpty() ? 1 : records.last().seq + 1;
}

// Creates the running operation's record file (and the journal folder); errno or 0.
int openRecord(const Book& book, Active& a) {
  if (a.fd >= 0) return 0;
  a.record = RecordFile{nextSequence(book), kOpen};
  const QString path = a.record.path();
  if (!stepAllowed(WriteStep::Write, path)) return ENOSPC;
  const QByteArray folder = QFile::encodeName(journalDir(book));
  if (!QFileInfo(journalDir(book)).isDir()) {
    if (!stepAllowed(WriteStep::Create, kJournalFolder)) return ENOSPC;
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) return errno;
    if (const int err = syncFolder(book, QStringLiteral("."))) return err;
  }
  if (!stepAllowed(WriteStep::Create, path)) return ENOSPC;
  a.fd = ::open(diskBytes(book, a.record).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, 0666);
  if (a.fd < 0) return errno;
  a.goodSize = 0;
  int err = appendDurable(a, kMagic + nameEntry(a.action) + byEntry());
  if (!err) err = syncFolder(book, kJournalFolder);
  if (err) {
    // A record without its start is of no use: the next attempt begins a new one.
    ::close(a.fd);
    a.fd = -1;
    removeRecordFile(book, a.record);
    a.record = RecordFile();
  }
  return err;
}

void closeRecord(Active& a) {
  if (a.fd >= 0) ::close(a.fd);
  a.fd = -1;
}

QString journalFailure(const QString& file, int err) {
  return QStringLiteral("操作の記録（%1 フォルダー）に書き込めないため、%2 を変更しませんでした（%3）")
      .arg(kJournalFolder, file, reasonText(err));
}

// Removes records of undone operations: once a new operation is finished they cannot be done
// again. Then keeps only the newest finished operations.
void pruneAfterCommit(const Book& book, qint64 newest) {
  QList<RecordFile> records = listRecords(book);
  int kept = 0;
  for (auto it = records.crbegin(); it != records.crend(); ++it) {
    if (it->seq == newest) {
      ++kept;
      continue;
    }
    if (it->state == kUndone || (it->state == kDone && ++kept > kJournalKeep)) removeRecordFile(book, *it);
  }
}

void resetActive(const Book& book) {
  Active& a = book.state().active;
  closeRecord(a);
  a = Active();
}

TakenBackObserver& takenBackObserver() {
  static TakenBackObserver observer;
  return observer;
}

// Takes back every change of the running operation.
void rollbackActive(const Book& book) {
  Active& a = book.state().active;
  const bool tell = a.failed;
  const QString action = a.action;
  const QString failure = a.failure;
  QList<FileState> before;
  for (const Touch& t : a.files)
    if (t.written) before.append(t.before);
  const QStringList problems = putStates(book, before);
  closeRecord(a);
  // A record whose changes could not all be taken back stays, for start-up recovery.
  if (problems.isEmpty() && a.record.seq > 0) removeRecordFile(book, a.record);
  const bool changedAny = !before.isEmpty();
  resetActive(book);
  if (tell && changedAny && takenBackObserver()) {
    QString message = QStringLiteral("「%1」は最後まで保存できなかったため、この操作で変更したファイルをすべて元に戻しました。\n%2")
                          .arg(action, failure);
    if (!problems.isEmpty())
      message += QStringLiteral("\n") + problems.join('\n') + QStringLiteral("\n（次に起動したときに、もう一度元に戻します）");
    takenBackObserver()(action, message);
  }
}

// Finishes the running operation: what it left goes into the record, which is marked complete.
void commitActive(const Book& book) {
  Active& a = book.state().active;
  QByteArray tail;
  for (const Touch& t : a.files)
    if (t.written) tail += stateEntry("after", t.after);
  if (tail.isEmpty()) {
    // Nothing was changed (only recorded in advance): no record is kept.
    closeRecord(a);
    if (a.record.seq > 0) removeRecordFile(book, a.record);
    resetActive(book);
    return;
  }
  if (a.upkeep) {
    // Upkeep is not offered for undo: once its changes are made its record is of no more use, and
    // the actions that can be redone stay. The record goes even when the folder could not be
    // flushed: kept, the next start would put its "before" bytes over files that later actions
    // changed (a power cut may at worst cost the upkeep's own change, which the program makes
    // again).
    syncFolder(book, QStringLiteral("."));
    closeRecord(a);
    removeRecordFile(book, a.record);
    resetActive(book);
    return;
  }
  tail += nameEntry(a.action);
  tail += "end\n";
  int err = syncFolder(book, QStringLiteral("."));
  if (!err) err = appendDurable(a, tail);
  closeRecord(a);
  const RecordFile done{a.record.seq, kDone};
  if (!err) err = renameRecord(book, a.record, done);
  if (err) {
    // The changes are all made and on disk; only their undo record could not be finished. It is
    // removed, so that the next start does not take back a finished action.
    removeRecordFile(book, a.record);
  } else {
    pruneAfterCommit(book, done.seq);
  }
  resetActive(book);
}

// Adds a file to the running operation, recording its present state first; errno or 0.
int recordFiles(const Book& book, Active& a, const QList<FileState>& states) {
  if (states.isEmpty()) return 0;
  if (const int err = openRecord(book, a)) return err;
  QByteArray bytes;
  for (const FileState& s : states) bytes += stateEntry("before", s);
  if (const int err = appendDurable(a, bytes)) return err;
  for (const FileState& s : states) {
    const QString key = s.name.toLower();
    a.byKey.insert(key, int(a.files.size()));
    a.files.append(Touch{key, s, false, FileState()});
  }
  return 0;
}

}  // namespace

// ---- The data store's hooks ----

QString detail::journalBeforeChange(const Book& book, const QString& actual, bool newExists,
                                    const QByteArray& newBytes, bool* unchanged) {
  *unchanged = false;
  Active& a = book.state().active;
  if (a.depth == 0) return QString();
  if (a.failed) return a.failure;
  const FileState wanted{actual, newExists, newBytes};
  const auto at = a.byKey.constFind(actual.toLower());
  if (at != a.byKey.constEnd()) {
    const Touch& t = a.files[*at];
    *unchanged = (t.written ? t.after : t.before) == wanted;
    return QString();
  }
  FileState now;
  if (!currentState(book, actual, &now)) {
    a.failed = true;
    a.failure = QStringLiteral("%1 を読めないため、変更しませんでした").arg(actual);
    return a.failure;
  }
  if (now == wanted) {
    *unchanged = true;
    return QString();
  }
  if (const int err = recordFiles(book, a, {now})) {
    a.failed = true;
    a.failure = journalFailure(actual, err);
    return a.failure;
  }
  return QString();
}

void detail::journalAfterChange(const Book& book, const QString& actual, bool exists, const QByteArray& bytes) {
  Active& a = book.state().active;
  if (a.depth == 0) return;
  const auto at = a.byKey.constFind(actual.toLower());
  if (at == a.byKey.constEnd()) return;
  Touch& t = a.files[*at];
  t.written = true;
  t.after = FileState{actual, exists, exists ? bytes : QByteArray()};
}

void detail::journalChangeFailed(const Book& book, const QString& error) {
  Active& a = book.state().active;
  if (a.depth == 0 || a.failed) return;
  a.failed = true;
  a.failure = error;
}

// ---- Operations ----

void setTakenBackObserver(TakenBackObserver observer) { takenBackObserver() = std::move(observer); }

Operation::Operation(const Book& book, const QString& action, OperationKind kind) : book_(book) {
  Active& a = book_.state().active;
  if (a.depth++ != 0) return;
  a.action = action;
  a.upkeep = kind == OperationKind::Upkeep;
  // A book that cannot be written has no writers to wait for: its writes are refused anyway.
  if (book_.isNull() || isReadOnly(book_)) return;
  // The whole action, its reading included, happens under the book's writer lock, so that what it
  // reads is what no other program is changing.
  bool fresh = false;
  const QString refused = detail::acquireBookLock(book_, &fresh);
  if (!refused.isEmpty()) {
    a.failed = true;
    a.failure = refused;
    return;
  }
  a.holdsLock = true;
  // A record left running now is one of a writer that is gone (a live one would hold the lock):
  // it is taken back before this action builds on what it left half done. While this process
  // held the lock already, no other writer can have come and gone.
  if (fresh && hasInterruptedRecords(book_)) {
    const JournalOutcome recovered = recoverLocked(book_);
    if (!recovered.message.isEmpty() && takenBackObserver()) takenBackObserver()(recovered.action, recovered.message);
  }
}

Operation::~Operation() {
  if (!ended_) commit();
}

void Operation::setName(const QString& action) {
  Active& a = book_.state().active;
  if (!ended_ && a.depth > 0) a.action = action;
}

void Operation::commit() {
  if (ended_) return;
  ended_ = true;
  Active& a = book_.state().active;
  if (--a.depth > 0) return;
  const bool heldLock = a.holdsLock;
  if (a.failed || a.abandon)
    rollbackActive(book_);
  else
    commitActive(book_);
  if (heldLock) detail::releaseBookLock(book_);
}

void Operation::rollback() {
  if (ended_) return;
  book_.state().active.abandon = true;
  commit();
}

bool Operation::failed() const { return book_.state().active.failed; }
QString Operation::failure() const { return book_.state().active.failure; }

bool operationRunning(const Book& book) { return book.state().active.depth > 0; }

void willChange(const Book& book, const QStringList& names) {
  Active& a = book.state().active;
  if (a.depth == 0 || a.failed || isReadOnly(book)) return;
  QList<FileState> states;
  QHash<QString, bool> seen;
  for (const QString& n : names) {
    const QString actual = resolveName(book, QFileInfo(n).fileName());
    const QString key = actual.toLower();
    if (a.byKey.contains(key) || seen.contains(key)) continue;
    FileState s;
    if (!currentState(book, actual, &s)) continue;  // recorded (or refused) when it changes
    seen.insert(key, true);
    states.append(s);
  }
  // A failure leaves the record as it was; each file is then recorded when it changes.
  recordFiles(book, a, states);
}

// ---- Recovery, undo and redo ----

QList<InterruptedAction> interruptedActions(const Book& book) {
  QList<InterruptedAction> out;
  if (book.isNull() || !QFileInfo(journalDir(book)).isDir()) return out;
  // A record of a writer that still holds the lock is an action under way, not one cut short.
  if (!detail::tryBookLock(book)) return out;
  for (const RecordFile& rf : listRecords(book)) {
    if (rf.state != kOpen && rf.state != kUndoing && rf.state != kRedoing) continue;
    const Record r = readRecord(book, rf);
    out.append(InterruptedAction{rf.path(), r.action});
  }
  detail::releaseBookLock(book);
  return out;
}

JournalOutcome recoverInterrupted(const Book& book) {
  if (book.isNull() || !QFileInfo(journalDir(book)).isDir()) return JournalOutcome();
  // Only the records of writers that are gone are taken back: under the lock, no live writer has
  // one. While another program holds the lock nothing is taken back now (and nobody waits for
  // it): the next action does it once it holds the lock.
  if (!detail::tryBookLock(book)) return JournalOutcome();
  const JournalOutcome out = recoverLocked(book);
  detail::releaseBookLock(book);
  return out;
}

namespace {

bool hasInterruptedRecords(const Book& book) {
  // Asked at the start of every action: the folder is read with the system's own calls, and only
  // the names' endings are looked at (a false alarm costs a full listing in recoverLocked).
  DIR* dir = ::opendir(QFile::encodeName(journalDir(book)).constData());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArrayView name(e->d_name);
    if (name.endsWith(".open") || name.endsWith(".undoing") || name.endsWith(".redoing")) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

JournalOutcome recoverLocked(const Book& book) {
  JournalOutcome out;
  QStringList undoneNames;
  QStringList problems;
  bool lookedAfresh = false;
  for (const RecordFile& rf : listRecords(book)) {
    if (rf.state != kOpen && rf.state != kUndoing && rf.state != kRedoing) continue;
    // The files to put back are looked up in a fresh listing of the folder. A start with nothing
    // to take back keeps the listing it has.
    if (!lookedAfresh) {
      forgetListing(book);
      lookedAfresh = true;
    }
    const Record r = readRecord(book, rf);
    if (isReadOnly(book)) {
      problems.append(QStringLiteral("「%1」が途中で終わっていますが、このフォルダーに書き込めないため元に戻せません。")
                          .arg(r.action));
      continue;
    }
    QString label = r.action;
    QList<FileState> target;
    RecordFile next;
    bool removeRecord = false;
    if (rf.state == kOpen) {
      target = r.before;
      removeRecord = true;
    } else if (rf.state == kUndoing) {
      // The undo is taken back: every file gets what the operation left.
      target = r.after;
      next = RecordFile{rf.seq, kDone};
      label = QStringLiteral("元に戻す: %1").arg(r.action);
    } else {
      target = r.before;
      next = RecordFile{rf.seq, kUndone};
      label = QStringLiteral("やり直し: %1").arg(r.action);
    }
    // Files that already hold their previous state need nothing; only a real change counts.
    const bool needed = !firstChanged(book, target).isEmpty();
    const QStringList p = putStates(book, target);
    if (!p.isEmpty()) {
      problems.append(QStringLiteral("「%1」が途中で終わっています。元に戻せませんでした:\n%2").arg(label, p.join('\n')));
      continue;
    }
    if (removeRecord) {
      removeRecordFile(book, rf);
    } else if (renameRecord(book, rf, next) != 0) {
      // Its files are restored; without a state it cannot be undone or redone any more.
      removeRecordFile(book, rf);
    }
    if (needed) {
      out.changed = true;
      undoneNames.append(label);
    }
  }
  out.action = undoneNames.join(QStringLiteral("」「"));
  QStringList lines;
  if (!undoneNames.isEmpty())
    lines.append(QStringLiteral("前回、「%1」の途中でプログラムが終了しました。この操作を取り消し、データを操作の前の状態に戻しました。")
                     .arg(out.action));
  lines += problems;
  out.ok = problems.isEmpty();
  out.message = lines.join('\n');
  return out;
}

// The newest record in the state, or the oldest when `oldest`.
std::optional<RecordFile> findRecord(const Book& book, const QString& state, bool oldest) {
  if (book.isNull()) return std::nullopt;
  const QList<RecordFile> records = listRecords(book);
  std::optional<RecordFile> found;
  for (const RecordFile& rf : records) {
    if (rf.state == kOpen || rf.state == kUndoing || rf.state == kRedoing) return std::nullopt;  // not recovered
    if (rf.state != state) continue;
    if (oldest) return rf;
    found = rf;
  }
  return found;
}

JournalOutcome undoOrRedoLocked(const Book& book, bool redo, qint64 expected);

JournalOutcome undoOrRedo(const Book& book, bool redo, qint64 expected) {
  if (operationRunning(book)) {
    JournalOutcome out;
    out.ok = false;
    out.message = QStringLiteral("ほかの操作の途中のため、%1ことはできません").arg(redo ? QStringLiteral("やり直す") : QStringLiteral("元に戻す"));
    return out;
  }
  if (const QString refused = detail::acquireBookLock(book); !refused.isEmpty()) {
    JournalOutcome out;
    out.ok = false;
    out.message = refused;
    return out;
  }
  // A writer that is gone may have left its record running; it is taken back first, so that the
  // undo does not build on its half.
  if (hasInterruptedRecords(book)) recoverLocked(book);
  JournalOutcome out = undoOrRedoLocked(book, redo, expected);
  detail::releaseBookLock(book);
  return out;
}

JournalOutcome undoOrRedoLocked(const Book& book, bool redo, qint64 expected) {
  JournalOutcome out;
  out.ok = false;
  const QString verb = redo ? QStringLiteral("やり直し") : QStringLiteral("元に戻す");
  // The undone operation to redo is the oldest undone one; the one to undo the newest done one.
  const std::optional<RecordFile> rf = redo ? findRecord(book, kUndone, true) : findRecord(book, kDone, false);
  if (!rf) {
    out.message = redo ? QStringLiteral("やり直す操作はありません") : QStringLiteral("元に戻す操作はありません");
    return out;
  }
  const Record r = readRecord(book, *rf);
  out.action = r.action;
  out.program = r.program;
  if (expected != 0 && rf->seq != expected) {
    // Another program acted on the book since the user chose: what would be taken back now is
    // not what the user was shown.
    out.message = QStringLiteral("ほかのプログラムがこの帳簿を変更したため、%1操作が変わりました（今は「%2」）。何も変更していません。もう一度選んでください。")
                      .arg(redo ? QStringLiteral("やり直す") : QStringLiteral("元に戻す"), r.action);
    return out;
  }
  if (!r.complete || r.after.isEmpty()) {
    out.message = QStringLiteral("「%1」の記録が読めないため、%2ことはできません").arg(r.action, redo ? QStringLiteral("やり直す") : verb);
    return out;
  }
  if (isReadOnly(book)) {
    out.message = kReadOnlyMessage;
    return out;
  }
  // Only the files the operation wrote count (others were only recorded in advance).
  QList<FileState> from = redo ? QList<FileState>() : r.after;
  QList<FileState> to;
  QHash<QString, FileState> beforeByKey;
  for (const FileState& s : r.before) beforeByKey.insert(s.name.toLower(), s);
  QList<FileState> befores;
  for (const FileState& s : r.after) befores.append(beforeByKey.value(s.name.toLower(), FileState{s.name, false, {}}));
  if (redo) {
    from = befores;
    to = r.after;
  } else {
    to = befores;
  }
  const QString changed = firstChanged(book, from);
  if (!changed.isEmpty()) {
    out.message = QStringLiteral("「%1」のあとで %2 が変更されているため、%3ことはできません。")
                      .arg(r.action, changed, redo ? QStringLiteral("やり直す") : verb);
    return out;
  }
  const RecordFile running{rf->seq, redo ? kRedoing : kUndoing};
  if (const int err = renameRecord(book, *rf, running)) {
    if (stepAllowed(WriteStep::Rename, rf->path()))
      ::rename(diskBytes(book, running).constData(), diskBytes(book, *rf).constData());
    out.message = QStringLiteral("操作の記録（%1 フォルダー）を書き換えられないため、%2ことはできません（%3）")
                      .arg(kJournalFolder, redo ? QStringLiteral("やり直す") : verb, reasonText(err));
    return out;
  }
  const QStringList problems = putStates(book, to);
  if (!problems.isEmpty()) {
    // Everything goes back to how it was before this undo or redo.
    const QStringList back = putStates(book, from);
    if (back.isEmpty()) renameRecord(book, running, *rf);
    out.changed = !back.isEmpty();
    out.message = problems.join('\n') + (back.isEmpty() ? QString() : QStringLiteral("\n") + back.join('\n'));
    return out;
  }
  const RecordFile finished{rf->seq, redo ? kDone : kUndone};
  if (renameRecord(book, running, finished) != 0 && QFileInfo::exists(diskPath(book, running))) {
    // Every file is in place; only the record's new name is missing. Left running, the record
    // would make the next start reverse this finished undo or redo, and refuse every undo and
    // redo until then: it is removed instead, which only forgoes taking this step back again.
    removeRecordFile(book, running);
    syncFolder(book, kJournalFolder);
  }
  out.ok = true;
  out.changed = true;
  return out;
}

}  // namespace

namespace {

std::optional<JournalStep> stepOf(const Book& book, const std::optional<RecordFile>& rf) {
  if (!rf) return std::nullopt;
  const Record r = readRecord(book, *rf);
  JournalStep step;
  step.id = rf->seq;
  step.action = r.action;
  step.program = r.program;
  step.thisProcess = !r.process.isEmpty() && r.process == processToken();
  return step;
}

}  // namespace

std::optional<JournalStep> nextUndo(const Book& book) { return stepOf(book, findRecord(book, kDone, false)); }
std::optional<JournalStep> nextRedo(const Book& book) { return stepOf(book, findRecord(book, kUndone, true)); }

QString thisProgram() {
  QString program = QCoreApplication::applicationName();
  return program.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString undoName(const Book& book) {
  const auto step = nextUndo(book);
  return step ? step->action : QString();
}

QString redoName(const Book& book) {
  const auto step = nextRedo(book);
  return step ? step->action : QString();
}

JournalOutcome undoLast(const Book& book, qint64 expected) { return undoOrRedo(book, false, expected); }
JournalOutcome redoNext(const Book& book, qint64 expected) { return undoOrRedo(book, true, expected); }

}  // namespace ledger
