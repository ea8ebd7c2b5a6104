#pragma once
// Notices changes that other programs make to the book (the command line from a script or a
// timer, an import, the phone page), so that a window can show them without being asked.
//
// The folder is watched (the kernel tells of every file created, renamed or removed in it; every
// writer of this program replaces a file by renaming a new one into place). A burst of changes
// is told once, a moment after it ends, and only when the folder's data files really differ from
// what was last told: their names, sizes, modification times and file numbers, taken as one
// stamp. While the window is not ready (its own action runs, a row is being edited) the news
// waits and is told when it is.
#include <QString>
#include <functional>
#include <memory>

#include "ledger/book.h"

class QFileSystemWatcher;
class QTimer;

namespace entry {

// The data files of the book's folder as they stand, as one number (hidden files, such as the
// journal and files being written, are left out).
quint64 folderStamp(const ledger::Book& book);

class BookWatch {
 public:
  // `ready`: whether the window can show changes now; `changed`: shows them.
  BookWatch(const ledger::Book& book, std::function<bool()> ready, std::function<void()> changed);
  ~BookWatch();
  BookWatch(const BookWatch&) = delete;
  BookWatch& operator=(const BookWatch&) = delete;

  // Watches another book (after "帳簿を開く"), taking its present state as shown.
  void setBook(const ledger::Book& book);
  // Looks at the folder now: tells `changed` when it differs from what was last told and the
  // window is ready; otherwise looks again a moment later.
  void check();

  // How long a burst of changes is waited out, and how often a window that is not ready is
  // asked again (milliseconds).
  static constexpr int kSettle = 300;
  static constexpr int kRetry = 500;

 private:
  ledger::Book book_;
  std::function<bool()> ready_;
  std::function<void()> changed_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  std::unique_ptr<QTimer> timer_;
  quint64 told_ = 0;
};

}  // namespace entry
