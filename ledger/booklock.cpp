// The book's writer lock: an exclusive flock on the book's folder itself.
//
// The folder rather than a file in it: taking the lock creates and changes nothing, so a start
// or an action that finds nothing to write leaves the folder exactly as it was (and a synced
// folder sees no traffic from it). The kernel drops the lock when its holder ends, however it
// ends, so a crash leaves no stale lock. Who holds it is read from the kernel's list of locks
// (/proc/locks), which names the holding process.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "ledger/datastore_internal.h"
#include "ledger/journal.h"

namespace ledger {

namespace {

int initialWait() {
  bool ok = false;
  const int fromEnvironment = qEnvironmentVariableIntValue("QUILMO_LOCK_WAIT_MS", &ok);
  return ok && fromEnvironment >= 0 ? fromEnvironment : 5000;
}

int& waitMilliseconds() {
  static int wait = initialWait();
  return wait;
}

LockWaitObserver& waitObserver() {
  static LockWaitObserver observer;
  return observer;
}

int openFolder(const Book& book) {
  return ::open(QFile::encodeName(book.folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The first line of a small /proc file, without its line end.
QByteArray procLine(const QByteArray& path) {
  QFile f(QString::fromLatin1(path));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  return f.readLine().trimmed();
}

// When process `pid` started, from its stat line and the system's boot time.
QDateTime processStart(qint64 pid) {
  const QByteArray stat = procLine("/proc/" + QByteArray::number(pid) + "/stat");
  // The program name (field 2) is in parentheses and may hold blanks: count from its end.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return {};
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  // Field 22 (start time in clock ticks after boot) is the 20th after the name.
  if (fields.size() < 20) return {};
  bool ok = false;
  const qint64 ticks = fields[19].toLongLong(&ok);
  if (!ok) return {};
  QFile procStat(QStringLiteral("/proc/stat"));
  if (!procStat.open(QIODevice::ReadOnly)) return {};
  qint64 boot = -1;
  for (const QByteArray& line : procStat.readAll().split('\n'))
    if (line.startsWith("btime ")) boot = line.mid(6).trimmed().toLongLong();
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (boot < 0 || perSecond <= 0) return {};
  return QDateTime::fromSecsSinceEpoch(boot + ticks / perSecond);
}

// The process that holds an flock on the book's folder, from the kernel's list; 0 when none.
qint64 holderPid(const Book& book) {
  struct stat st {};
  if (::stat(QFile::encodeName(book.folder()).constData(), &st) != 0) return 0;
  const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                        QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                        QByteArray::number(qulonglong(st.st_ino));
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has "->" after the number.
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() < 6 || f[1] != "FLOCK" || f[3] != "WRITE" || f[5] != id) continue;
    return f[4].toLongLong();
  }
  return 0;
}

}  // namespace

void setLockWait(int milliseconds) { waitMilliseconds() = qMax(0, milliseconds); }
int lockWait() { return waitMilliseconds(); }
void setLockWaitObserver(LockWaitObserver observer) { waitObserver() = std::move(observer); }

QString lockHolder(const Book& book) {
  if (book.isNull()) return QString();
  const qint64 pid = holderPid(book);
  if (pid <= 0 || pid == ::getpid()) return QString();
  const QByteArray program = procLine("/proc/" + QByteArray::number(pid) + "/comm");
  const QDateTime started = processStart(pid);
  QString text = program.isEmpty() ? QStringLiteral("ほかのプログラム") : QString::fromLocal8Bit(program);
  text += QStringLiteral("（プロセス %1").arg(pid);
  if (started.isValid()) {
    const bool today = started.date() == QDate::currentDate();
    text += QStringLiteral("、%1 に起動").arg(started.toString(today ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy/MM/dd HH:mm:ss")));
  }
  return text + QStringLiteral("）");
}

namespace detail {

namespace {

// What a first try for the lock found.
enum class FirstTry { Taken, Held, NoLock };

// Takes the lock when this process holds it already (one more holder) or nobody does; `fd` is
// then the locked folder's descriptor (or -1 where the folder cannot be locked: nothing to wait
// for). Held: another program holds it, and `fd` is open for waiting on it.
FirstTry tryOnce(const Book& book, int* fd) {
  *fd = -1;
  BookState& s = book.state();
  if (s.lockDepth > 0) {
    ++s.lockDepth;
    return FirstTry::Taken;
  }
  *fd = openFolder(book);
  if (*fd < 0) return FirstTry::NoLock;  // no folder: the writes themselves say what is wrong
  if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) {
    s.lockFd = *fd;
    s.lockDepth = 1;
    return FirstTry::Taken;
  }
  if (errno == EWOULDBLOCK) return FirstTry::Held;
  // A file system that cannot lock: written as before, without the lock.
  ::close(*fd);
  *fd = -1;
  return FirstTry::NoLock;
}

}  // namespace

QString acquireBookLock(const Book& book, bool* fresh) {
  if (fresh) *fresh = false;
  if (book.isNull()) return QString();
  const int depth = book.state().lockDepth;
  int fd = -1;
  const FirstTry first = tryOnce(book, &fd);
  if (first == FirstTry::Taken) {
    if (fresh) *fresh = depth == 0;
    return QString();
  }
  if (first == FirstTry::NoLock) return QString();
  // Held by another program: wait for it, a little at a time, up to the wait time.
  if (waitObserver()) waitObserver()(true);
  QElapsedTimer waited;
  waited.start();
  bool got = false;
  int pause = 2;
  while (!got && waited.elapsed() < waitMilliseconds()) {
    QThread::msleep(pause);
    pause = qMin(pause * 2, 50);
    got = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  if (waitObserver()) waitObserver()(false);
  if (!got) {
    const QString holder = lockHolder(book);
    ::close(fd);
    return QStringLiteral("%1がこの帳簿に書き込み中のため、%2秒待ちましたが、何も変更しませんでした。しばらくしてからもう一度行ってください。")
        .arg(holder.isEmpty() ? QStringLiteral("ほかのプログラム") : holder)
        .arg(waitMilliseconds() / 1000.0, 0, 'g', 3);
  }
  BookState& s = book.state();
  s.lockFd = fd;
  s.lockDepth = 1;
  if (fresh) *fresh = true;
  return QString();
}

void releaseBookLock(const Book& book) {
  if (book.isNull()) return;
  BookState& s = book.state();
  if (s.lockDepth == 0 || --s.lockDepth > 0) return;
  if (s.lockFd >= 0) ::close(s.lockFd);  // closing the last descriptor drops the flock
  s.lockFd = -1;
}

bool tryBookLock(const Book& book) {
  if (book.isNull()) return true;
  int fd = -1;
  if (tryOnce(book, &fd) != FirstTry::Held) return true;  // taken, or nothing to wait for
  ::close(fd);
  return false;
}

}  // namespace detail

}  // namespace ledger
