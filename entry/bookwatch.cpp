/*
 * Turns the book folder's visible entries into one stamp, and uses it with a directory watcher and
 * a single-shot timer so that changed runs only when the stamp really moves. Each directory event
 * restarts the timer, so a burst ends in one check kSettle ms after its last event. check compares
 * the stamp with told_, and while ready says no it tries again every kRetry ms without touching
 * told_. setBook clears the old watch and takes the new folder's stamp as already told.
 */
#include "entry/bookwatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace entry {

quint64 folderStamp(const ledger::Book& book) {
  // A null book and a folder that cannot be opened both give 0, so while the folder stays
  // unreadable the stamps are equal and nothing is told.
  if (book.isNull()) return 0;
  DIR* dir = ::opendir(QFile::encodeName(book.folder()).constData());
  if (!dir) return 0;
  // Entries come in the folder's own order, which may change when files come and go: each
  // entry's hash is summed, so the order does not count.
  quint64 sum = 0;
  const int fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;  // ".", "..", the journal, files being written
    struct stat st {};
    // The link itself is looked at, not what it points to; an entry that is removed between
    // readdir and fstatat is skipped.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayView(e->d_name));
    const qint64 fields[] = {qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_ino)};
    h.addData(QByteArrayView(reinterpret_cast<const char*>(fields), sizeof fields));
    quint64 part = 0;
    // The first eight bytes of each SHA-1 form the entry's part. The sum wraps around as unsigned
    // arithmetic, and addition ignores order.
    memcpy(&part, h.result().constData(), sizeof part);
    sum += part;
  }
  ::closedir(dir);
  return sum;
}

BookWatch::BookWatch(const ledger::Book& book, std::function<bool()> ready, std::function<void()> changed)
    : ready_(std::move(ready)), changed_(std::move(changed)), watcher_(std::make_unique<QFileSystemWatcher>()),
      timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { check(); });
  QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, [this] { timer_->start(kSettle); });
  setBook(book);
}

BookWatch::~BookWatch() = default;

void BookWatch::setBook(const ledger::Book& book) {
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  book_ = book;
  timer_->stop();
  if (book_.isNull()) return;
  watcher_->addPath(book_.folder());
  told_ = folderStamp(book_);
}

void BookWatch::check() {
  if (book_.isNull()) return;
  const quint64 now = folderStamp(book_);
  if (now == told_) return;
  if (!ready_()) {
    timer_->start(kRetry);
    return;
  }
  // told_ moves only when changed_ runs, so news held back while the window was not ready is still
  // told on a later retry.
  told_ = now;
  changed_();
}

}  // namespace entry
