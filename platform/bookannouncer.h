#pragma once
// One window per book across the user's processes. Each main window announces the book it shows
// at an address of its own: a local socket in the user's runtime folder named after the book's
// folder. A start on a book asks at that address first; a window that answers comes to the front,
// and the start ends instead of opening a second window on the same book.
//
// QtCore only, no widgets, and no QtNetwork either, which every start would have to load: plain
// Unix sockets, the listening one watched by a QSocketNotifier. Someone who connects is asked
// nothing and sends nothing: the connection itself is the request to come to the front, and the
// window answers with one line, "quilmo <process id>", then closes it.
#include <QObject>
#include <QString>
#include <sys/types.h>

class QSocketNotifier;

namespace platform {

// The folder the addresses are made in: $XDG_RUNTIME_DIR, or where the session sets none, a
// folder "quilmo-<user id>" of the user's own (mode 0700) in the temporary folder, made when
// missing. Empty when neither can be used (then nothing is announced or asked).
QString runtimeFolder();

// The address of the window that shows the book in `folder`: "quilmo-" and 16 hex digits of a
// hash of the folder's canonical path (symbolic links, "." and ".." resolved, no trailing slash),
// in the runtime folder; the same book gives the same address however its folder is written, and
// the address stays well within the length a socket's path may have. Empty when there is no
// runtime folder or the path would be too long.
QString bookAddress(const QString& folder);

// How long a start waits for a window to answer: a window that is alive answers as soon as its
// event loop runs; one that does not within this time is taken to hang.
inline constexpr int kAnswerWaitMs = 2000;

struct Answer {
  bool answered = false;  // a window that shows the book answered: it comes to the front
  qint64 pid = 0;         // the process it belongs to
};

// Asks the window that shows the book in `folder` to come to the front, and waits up to `waitMs`
// for its answer. Not answered: nobody announces the book, a crash left the address behind, or the
// window there did not answer in time. A window of this same process is asked through its event
// loop and counts as answered.
Answer askToComeForward(const QString& folder, int waitMs = kAnswerWaitMs);

class BookAnnouncer : public QObject {
  Q_OBJECT
 public:
  explicit BookAnnouncer(QObject* parent = nullptr);
  ~BookAnnouncer() override;

  enum class Result {
    Announced,       // the address is this announcer's now
    ShownElsewhere,  // a window of another process answered there: it was asked to come to the
                     // front, and nothing was announced
    Failed,          // no runtime folder, or the socket could not be made: nothing announced
  };
  // Announces the book in `folder` instead of the one announced so far. An address that nobody
  // answers at (a crash left it, or the window there hangs) is taken over; so is one that another
  // announcer of this process holds (the program makes one main window per process; the tests
  // make several). Two starts that announce the same book at once end with one owner: the second
  // asks the first, which answers once its event loop runs. Needs a QCoreApplication.
  Result announce(const QString& folder, int waitMs = kAnswerWaitMs);
  // Stops announcing; the address is removed unless someone else has taken it over.
  void withdraw();
  // The address announced; empty when none.
  QString address() const { return address_; }

 signals:
  // Another start on the book asked the window to come to the front.
  void comeForwardRequested();

 private:
  // Closes the socket without removing its address (it is being taken over).
  void release();
  void answerWaiting();

  QString address_;
  int fd_ = -1;
  // The address's file as this announcer made it: its inode and when it was made (an inode number
  // alone may come back for the file of one that takes the address over).
  ino_t inode_ = 0;
  qint64 madeNs_ = 0;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
