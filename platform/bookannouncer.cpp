#include "platform/bookannouncer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kAnswerPrefix[] = "quilmo ";

// The announcers of this process by address: asking one of them needs no socket (and could not
// use one: the asker would wait for an answer its own event loop has to give).
QHash<QString, BookAnnouncer*>& ownAnnouncers() {
  static QHash<QString, BookAnnouncer*> announcers;
  return announcers;
}

bool socketAddressOf(const QByteArray& path, sockaddr_un* sa) {
  std::memset(sa, 0, sizeof *sa);
  sa->sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof sa->sun_path) return false;
  std::memcpy(sa->sun_path, path.constData(), size_t(path.size()));
  return true;
}

// An address that was asked and did not answer in time, so that the announcement that follows
// an unanswered start does not wait a second time for the same window (the same file).
struct SilentAddress {
  QByteArray path;
  ino_t inode = 0;
};
SilentAddress& lastSilent() {
  static SilentAddress silent;
  return silent;
}

qint64 changedNs(const struct stat& st) { return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec; }

enum class Reach { Nobody, Answered, Silent };
struct Probe {
  Reach reach = Reach::Nobody;
  qint64 pid = 0;
};

// Connects to the address and reads the answer, waiting up to `waitMs`. `trustEarlierSilence`:
// the address found silent by the ask just before is taken as silent again without waiting.
Probe probe(const QByteArray& path, int waitMs, bool trustEarlierSilence) {
  Probe result;
  sockaddr_un sa;
  if (!socketAddressOf(path, &sa)) return result;
  struct stat st {};
  const bool exists = ::lstat(path.constData(), &st) == 0;
  if (!exists) return result;
  SilentAddress& silent = lastSilent();
  const bool knownSilent = trustEarlierSilence && silent.path == path && silent.inode == st.st_ino;
  silent = SilentAddress();
  if (knownSilent) {
    result.reach = Reach::Silent;
    return result;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return result;
  // Not blocking: a listener whose queue of connections is full (its window hangs) refuses at
  // once with EAGAIN instead of holding the start; a file nobody listens at (left by a crash)
  // refuses with ECONNREFUSED.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno == EAGAIN) {
      result.reach = Reach::Silent;
      silent = SilentAddress{path, st.st_ino};
    }
    ::close(fd);
    return result;
  }
  QByteArray answer;
  QElapsedTimer waited;
  waited.start();
  while (!answer.contains('\n') && answer.size() < 64) {
    const qint64 left = waitMs - waited.elapsed();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[64];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    answer.append(buffer, got);
  }
  ::close(fd);
  // "quilmo <process id>" and the line end.
  const qsizetype prefix = qsizetype(std::strlen(kAnswerPrefix));
  const qsizetype end = answer.indexOf('\n');
  bool ok = false;
  const qint64 pid = answer.startsWith(kAnswerPrefix) && end > prefix ? answer.mid(prefix, end - prefix).toLongLong(&ok) : 0;
  if (ok && pid > 0) {
    result.reach = Reach::Answered;
    result.pid = pid;
  } else {
    result.reach = Reach::Silent;
    silent = SilentAddress{path, st.st_ino};
  }
  return result;
}

// The lock that makes taking over an address one step among the user's processes: two starts
// that find the same address left by a crash must not both remove it and each make their own.
// It is taken only when an address is in use, and held for that step alone.
class TakeOverLock {
 public:
  ~TakeOverLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool tried() const { return tried_; }
  // Waits for the lock up to `waitMs`, then goes on without it (a process stopped while holding
  // it must not stop every start).
  void take(const QString& folder, int waitMs) {
    tried_ = true;
    fd_ = ::open(QFile::encodeName(folder + QStringLiteral("/quilmo.lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK || waited.elapsed() > waitMs) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      QThread::msleep(5);
    }
  }

 private:
  bool tried_ = false;
  int fd_ = -1;
};

}  // namespace

QString runtimeFolder() {
  const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!session.isEmpty() && QDir::isAbsolutePath(session) && QFileInfo(session).isDir()) return QDir::cleanPath(session);
  const QString own = QDir::tempPath() + QStringLiteral("/quilmo-%1").arg(::getuid());
  const QByteArray path = QFile::encodeName(own);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return QString();
  // Only a folder of the user's own that nobody else may enter: one that another user made first
  // would let that user answer for the user's books.
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return QString();
  return own;
}

QString bookAddress(const QString& folder) {
  if (folder.isEmpty()) return QString();
  QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty()) canonical = QDir::cleanPath(QDir(folder).absolutePath());  // not there (yet)
  const QString runtime = runtimeFolder();
  if (runtime.isEmpty()) return QString();
  const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16);
  const QString address = runtime + QStringLiteral("/quilmo-") + QString::fromLatin1(hash);
  sockaddr_un sa;
  return socketAddressOf(QFile::encodeName(address), &sa) ? address : QString();
}

Answer askToComeForward(const QString& folder, int waitMs) {
  const QString address = bookAddress(folder);
  if (address.isEmpty()) return {};
  if (BookAnnouncer* own = ownAnnouncers().value(address)) {
    QMetaObject::invokeMethod(own, [own] { emit own->comeForwardRequested(); }, Qt::QueuedConnection);
    return {true, qint64(::getpid())};
  }
  const Probe p = probe(QFile::encodeName(address), waitMs, false);
  if (p.reach != Reach::Answered) return {};
  return {true, p.pid};
}

BookAnnouncer::BookAnnouncer(QObject* parent) : QObject(parent) {}

BookAnnouncer::~BookAnnouncer() { withdraw(); }

BookAnnouncer::Result BookAnnouncer::announce(const QString& folder, int waitMs) {
  withdraw();
  const QString address = bookAddress(folder);
  if (address.isEmpty()) return Result::Failed;
  const QByteArray path = QFile::encodeName(address);
  sockaddr_un sa;
  socketAddressOf(path, &sa);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Result::Failed;
  // Making the socket's file is the claim: it fails while the file is there. Then the address is
  // someone's, or was: under the lock, whoever still answers keeps it, and a file nobody answers
  // at is removed and made anew.
  TakeOverLock lock;
  for (int attempt = 0;; ++attempt) {
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) break;
    if (errno != EADDRINUSE || attempt == 4) {
      ::close(fd);
      return Result::Failed;
    }
    if (!lock.tried()) {
      // Tried again once the lock is held: another start may have taken the address over meanwhile.
      lock.take(runtimeFolder(), 2 * waitMs + 1000);
      continue;
    }
    if (BookAnnouncer* own = ownAnnouncers().value(address)) {
      own->release();
    } else if (probe(path, waitMs, true).reach == Reach::Answered) {
      ::close(fd);
      return Result::ShownElsewhere;
    }
    ::unlink(path.constData());
  }
  struct stat st {};
  if (::listen(fd, 16) != 0 || ::lstat(path.constData(), &st) != 0) {
    ::close(fd);
    ::unlink(path.constData());
    return Result::Failed;
  }
  fd_ = fd;
  inode_ = st.st_ino;
  madeNs_ = changedNs(st);
  address_ = address;
  notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &BookAnnouncer::answerWaiting);
  ownAnnouncers().insert(address_, this);
  return Result::Announced;
}

void BookAnnouncer::answerWaiting() {
  bool asked = false;
  const QByteArray answer = kAnswerPrefix + QByteArray::number(qint64(::getpid())) + '\n';
  for (;;) {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A few bytes into a fresh socket's buffer go at once. One who gave up waiting has closed its
    // end: the answer is lost then, and MSG_NOSIGNAL keeps that from raising SIGPIPE.
    (void)::send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(connection);
    asked = true;
  }
  if (asked) emit comeForwardRequested();
}

void BookAnnouncer::withdraw() {
  if (fd_ < 0) return;
  // Removed only when it is still the file this announcer made: one that took the address over
  // keeps it.
  const QByteArray path = QFile::encodeName(address_);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && st.st_ino == inode_ && changedNs(st) == madeNs_) ::unlink(path.constData());
  release();
}

void BookAnnouncer::release() {
  delete notifier_;
  notifier_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (ownAnnouncers().value(address_) == this) ownAnnouncers().remove(address_);
  address_.clear();
  inode_ = 0;
  madeNs_ = 0;
}

}  // namespace platform
