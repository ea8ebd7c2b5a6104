// One window per book: the address a book's window is found at, the announcer's answers and
// take-overs without a window, the main window's part, and the program itself started twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "platform/bookannouncer.h"

using platform::BookAnnouncer;

static void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// An environment variable set for one test and put back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

sockaddr_un socketAddress(const QString& path) {
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::memcpy(sa.sun_path, p.constData(), size_t(qMin<qsizetype>(p.size(), sizeof sa.sun_path - 1)));
  return sa;
}

// A socket bound at `path` (and listening, when `listening`); -1 when it cannot be made.
int boundSocket(const QString& path, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un sa = socketAddress(path);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || (listening && ::listen(fd, 4) != 0)) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Connects to `path` as another program would and reads what comes back until the other end
// closes (at most `waitMs`).
QByteArray connectAndRead(const QString& path, int waitMs) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un sa = socketAddress(path);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (fd >= 0) ::close(fd);
    return "(no connection)";
  }
  QByteArray got;
  QElapsedTimer t;
  t.start();
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const qint64 left = waitMs - t.elapsed();
    if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, n);
  }
  ::close(fd);
  return got;
}

// The same from another thread while this one runs the event loop, where the announcer answers.
QByteArray askFromAnotherProgram(const QString& path) {
  auto asked = std::async(std::launch::async, [path] { return connectAndRead(path, 5000); });
  while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return asked.get();
}

// A window of another program, played by a thread: it listens at the address and answers each
// connection as a window does ("quilmo 4242"), counting them.
class OtherProgramsWindow {
 public:
  explicit OtherProgramsWindow(const QString& path) : fd_(boundSocket(path, true)) {
    if (fd_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~OtherProgramsWindow() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool listening() const { return fd_ >= 0; }
  int asked() const { return asked_; }

 private:
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++asked_;
      (void)::write(c, "quilmo 4242\n", 12);
      ::close(c);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<int> asked_{0};
  std::thread thread_;
};

ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Which file is at `path`: its inode and the time it was made ("" when there is none), so that a
// file made anew in its place shows as another even where the inode number comes back.
QByteArray fileStamp(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QByteArray();
  return QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
         QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

// Every test here announces into a runtime folder of its own.
class OneWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ASSERT_TRUE(runtime_.isValid());
    ASSERT_TRUE(folders_.isValid());
    runtimeEnv_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }
  void TearDown() override {
    runtimeEnv_.reset();
    DataDirTest::TearDown();
  }
  QString runtime() const { return runtime_.path(); }
  // A folder of the test's own outside the book.
  QString makeFolder(const QString& name) {
    const QString folder = QDir(folders_.path()).filePath(name);
    QDir().mkpath(folder);
    return folder;
  }

 private:
  QTemporaryDir runtime_;
  QTemporaryDir folders_;
  std::unique_ptr<ScopedEnv> runtimeEnv_;
};

}  // namespace

// The same book through any spelling of its folder gives one address; different folders give
// different ones. The address is a short name in the runtime folder.
TEST_F(OneWindowTest, TheSameBookGivesOneAddressHoweverItsFolderIsWritten) {
  const QString root = QFileInfo(book.folder()).path();
  const QString name = QFileInfo(book.folder()).fileName();
  QDir().mkpath(book.filePath(QStringLiteral("sub")));
  const QString link = makeFolder(QStringLiteral("links")) + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(book.folder(), link));

  const QString address = platform::bookAddress(book.folder());
  ASSERT_FALSE(address.isEmpty());
  EXPECT_EQ(QFileInfo(address).path(), runtime());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^quilmo-[0-9a-f]{16}$")).match(QFileInfo(address).fileName()).hasMatch())
      << address.toStdString();

  const QStringList sameBook = {
      book.folder() + QStringLiteral("/"),
      book.folder() + QStringLiteral("/."),
      root + QStringLiteral("/./") + name,
      book.folder() + QStringLiteral("/sub/.."),
      book.folder() + QStringLiteral("//sub/../"),
      link,
      link + QStringLiteral("/"),
      QDir::current().relativeFilePath(book.folder()),
  };
  for (const QString& spelling : sameBook) EXPECT_EQ(platform::bookAddress(spelling), address) << spelling.toStdString();

  const QStringList otherBooks = {
      makeFolder(QStringLiteral("2")),
      book.filePath(QStringLiteral("sub")),
      root,
      root + QStringLiteral("/") + name.toUpper() + QStringLiteral("-not-made"),
      makeFolder(QStringLiteral("家計簿")),
  };
  QSet<QString> seen{address};
  for (const QString& other : otherBooks) {
    const QString a = platform::bookAddress(other);
    EXPECT_FALSE(a.isEmpty()) << other.toStdString();
    EXPECT_FALSE(seen.contains(a)) << other.toStdString() << " shares an address";
    seen.insert(a);
  }
}

// Where the session names no runtime folder, a folder of the user's own in the temporary folder
// is used, made private; one that others could enter, or a runtime folder whose path leaves no
// room for the address, gives no address, and nothing is announced or asked.
TEST_F(OneWindowTest, TheRuntimeFolderIsTheUsersOwnOrNone) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  {
    ScopedEnv noSession("XDG_RUNTIME_DIR", QByteArray());
    ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
    const QString own = QDir::cleanPath(temp.path()) + QStringLiteral("/quilmo-%1").arg(::getuid());
    EXPECT_EQ(platform::runtimeFolder(), own);
    EXPECT_EQ(QFileInfo(platform::bookAddress(book.folder())).path(), own);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    EXPECT_EQ(platform::runtimeFolder(), QString());
    EXPECT_EQ(platform::bookAddress(book.folder()), QString());
    BookAnnouncer announcer;
    EXPECT_EQ(announcer.announce(book.folder()), BookAnnouncer::Result::Failed);
    EXPECT_FALSE(platform::askToComeForward(book.folder()).answered);
  }
  const QString deep = temp.path() + QStringLiteral("/") + QString(100, QLatin1Char('r'));
  ASSERT_TRUE(QDir().mkpath(deep));
  ScopedEnv longSession("XDG_RUNTIME_DIR", QFile::encodeName(deep));
  EXPECT_EQ(platform::bookAddress(book.folder()), QString());
  BookAnnouncer announcer;
  EXPECT_EQ(announcer.announce(book.folder()), BookAnnouncer::Result::Failed);
}

// What an announcement finds at the book's address before it, and what asking there and then
// announcing do: a window of another program that answers keeps the address and is asked to come
// forward; anything else (nothing, a file left by a crash, a window that hangs) does not answer
// and the address is taken over. The window that hangs is waited for once only.
TEST_F(OneWindowTest, AnAddressIsTakenOverUnlessAWindowAnswersThere) {
  enum class Before { Nothing, LeftByACrash, PlainFile, HangingWindow, AnsweringWindow };
  const struct {
    const char* name;
    Before before;
  } cases[] = {{"nothing", Before::Nothing},
               {"a socket left by a crash", Before::LeftByACrash},
               {"a plain file", Before::PlainFile},
               {"a window that hangs", Before::HangingWindow},
               {"a window that answers", Before::AnsweringWindow}};
  const int askWait = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString address = platform::bookAddress(book.folder());
    ASSERT_FALSE(address.isEmpty());
    QFile::remove(address);
    int hanging = -1;
    std::unique_ptr<OtherProgramsWindow> other;
    switch (c.before) {
      case Before::Nothing: break;
      case Before::LeftByACrash: {
        const int fd = boundSocket(address, false);
        ASSERT_GE(fd, 0);
        ::close(fd);
        break;
      }
      case Before::PlainFile: {
        QFile f(address);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        break;
      }
      case Before::HangingWindow:
        hanging = boundSocket(address, true);
        ASSERT_GE(hanging, 0);
        break;
      case Before::AnsweringWindow:
        other = std::make_unique<OtherProgramsWindow>(address);
        ASSERT_TRUE(other->listening());
        break;
    }
    const ino_t inodeBefore = inodeOf(address);

    QElapsedTimer t;
    t.start();
    const platform::Answer answer = platform::askToComeForward(book.folder(), askWait);
    const qint64 askTook = t.elapsed();
    EXPECT_EQ(answer.answered, c.before == Before::AnsweringWindow);
    if (c.before == Before::HangingWindow)
      EXPECT_GE(askTook, askWait);
    else
      EXPECT_LT(askTook, askWait) << "waited for an answer where nobody could give one";

    BookAnnouncer announcer;
    QSignalSpy forward(&announcer, &BookAnnouncer::comeForwardRequested);
    t.restart();
    const BookAnnouncer::Result result = announcer.announce(book.folder(), 10000);
    EXPECT_LT(t.elapsed(), 5000) << "the announcement waited for a window the ask had found silent";
    if (c.before == Before::AnsweringWindow) {
      EXPECT_EQ(answer.pid, 4242);
      EXPECT_EQ(result, BookAnnouncer::Result::ShownElsewhere);
      EXPECT_EQ(announcer.address(), QString());
      EXPECT_EQ(inodeOf(address), inodeBefore) << "the answering window's address was taken";
      EXPECT_EQ(other->asked(), 2) << "the window was not asked by both";
      EXPECT_EQ(askFromAnotherProgram(address), "quilmo 4242\n");
    } else {
      ASSERT_EQ(result, BookAnnouncer::Result::Announced);
      EXPECT_EQ(announcer.address(), address);
      // Another program that connects now is answered by this process, and the window is asked
      // forward once per connection batch.
      EXPECT_EQ(askFromAnotherProgram(address), "quilmo " + QByteArray::number(qint64(::getpid())) + "\n");
      EXPECT_EQ(forward.count(), 1);
      announcer.withdraw();
      EXPECT_FALSE(QFileInfo::exists(address)) << "the withdrawn address was left behind";
      EXPECT_EQ(announcer.address(), QString());
    }
    if (hanging >= 0) ::close(hanging);
    QFile::remove(address);
  }
}

// Within one process the newest announcer of a book holds its address (the first one's going
// leaves it alone); asking such a book's window reaches it through the event loop; announcing
// another book gives the first address up.
TEST_F(OneWindowTest, AnnouncersOfOneProcessHandTheAddressOver) {
  const QString address = platform::bookAddress(book.folder());
  auto first = std::make_unique<BookAnnouncer>();
  ASSERT_EQ(first->announce(book.folder()), BookAnnouncer::Result::Announced);
  BookAnnouncer second;
  QSignalSpy forward(&second, &BookAnnouncer::comeForwardRequested);
  QElapsedTimer t;
  t.start();
  ASSERT_EQ(second.announce(book.folder()), BookAnnouncer::Result::Announced);
  EXPECT_LT(t.elapsed(), platform::kAnswerWaitMs) << "the second announcer waited for the first";
  EXPECT_EQ(first->address(), QString());
  const ino_t inode = inodeOf(address);
  first.reset();
  EXPECT_EQ(inodeOf(address), inode) << "the first announcer's going removed the second one's address";

  const platform::Answer answer = platform::askToComeForward(book.folder());
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.pid, qint64(::getpid()));
  EXPECT_TRUE(forward.wait(2000));

  const QString other = makeFolder(QStringLiteral("other"));
  ASSERT_EQ(second.announce(other), BookAnnouncer::Result::Announced);
  EXPECT_FALSE(QFileInfo::exists(address));
  EXPECT_FALSE(platform::askToComeForward(book.folder()).answered);
  EXPECT_EQ(second.address(), platform::bookAddress(other));
}

// A window that hung while another start took its address over, and then goes, leaves the new
// owner's address alone.
TEST_F(OneWindowTest, AnAnnouncerThatWasTakenOverLeavesTheNewAddressAlone) {
  BookAnnouncer hung;
  ASSERT_EQ(hung.announce(book.folder()), BookAnnouncer::Result::Announced);
  const QString address = hung.address();
  QThread::msleep(50);  // as in life, the take-over comes well after the announcement
  ASSERT_TRUE(QFile::remove(address));
  const int newOwner = boundSocket(address, true);
  ASSERT_GE(newOwner, 0);
  const ino_t inode = inodeOf(address);
  hung.withdraw();
  EXPECT_EQ(inodeOf(address), inode) << "the new owner's address was removed";
  ::close(newOwner);
  QFile::remove(address);
}

// "帳簿を開く" on a book another window shows: that window comes to the front (a minimised one is
// restored) and this one keeps its own book, quietly. Its own book opens again as before.
TEST_F(OneWindowTest, OpeningABookAnotherWindowShowsBringsThatWindowForward) {
  const QString otherFolder = makeFolder(QStringLiteral("other"));
  for (const QString& folder : {book.folder(), otherFolder}) {
    const ledger::Book b = ledger::Book::at(folder);
    QFile accounts(b.filePath(QStringLiteral("口座名.dat")));
    ASSERT_TRUE(accounts.open(QIODevice::WriteOnly));
    accounts.write(crlf({QStringLiteral("銀行")}));
    QFile menu(b.filePath(QStringLiteral("menuna.dat")));
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly));
    menu.write(crlf(sixteenLineMenu()));
  }
  MainWindow showing(book);
  showing.showMinimized();
  ASSERT_TRUE(showing.isMinimized());
  MainWindow opening(ledger::Book::at(otherFolder));
  opening.show();
  QSignalSpy forward(&showing, &MainWindow::broughtToFront);

  EXPECT_FALSE(opening.openBook(book.folder() + QStringLiteral("/.")));
  EXPECT_TRUE(forward.wait(2000));
  EXPECT_FALSE(showing.isMinimized());
  EXPECT_TRUE(opening.book() == ledger::Book::at(otherFolder));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  EXPECT_TRUE(opening.openBook(otherFolder));
  EXPECT_TRUE(opening.book() == ledger::Book::at(otherFolder));
  QApplication::processEvents();
  EXPECT_EQ(forward.count(), 1);
}

// The program itself: a second start on a book a window shows (here through a symbolic link)
// brings that window to the front and ends at once with 0, having printed only that; a start on
// another book is not affected; an address left behind by a window that was killed, or one where
// a window hangs, does not stop a start.
class ProgramSecondStartTest : public OneWindowTest {
 protected:
  void SetUp() override {
    OneWindowTest::SetUp();
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
  }
  void TearDown() override {
    if (first_.state() != QProcess::NotRunning) {
      first_.kill();
      first_.waitForFinished(10000);
    }
    OneWindowTest::TearDown();
  }
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QFile::decodeName(qgetenv("HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    return env;
  }
  // Starts the first window on `folder` and waits until it announces its book: until the
  // address is a file other than `leftBefore` (what was there before, "" for nothing).
  void startFirst(const QString& folder, const QByteArray& leftBefore = {}) {
    firstOut_.clear();
    first_.setProcessEnvironment(environment());
    first_.start(QStringLiteral(QUILMO_PATH), {folder});
    ASSERT_TRUE(first_.waitForStarted(10000));
    const QString address = platform::bookAddress(folder);
    QElapsedTimer t;
    t.start();
    auto announced = [&] { return !fileStamp(address).isEmpty() && fileStamp(address) != leftBefore; };
    while (!announced() && t.elapsed() < 30000) {
      ASSERT_NE(first_.state(), QProcess::NotRunning) << first_.readAllStandardError().toStdString();
      QThread::msleep(20);
    }
    ASSERT_TRUE(announced()) << "the first window never announced its book";
  }
  void stopFirst() {
    first_.kill();
    ASSERT_TRUE(first_.waitForFinished(10000));
  }
  struct Run {
    int exitCode = -1;
    QByteArray out, err;
    qint64 ms = 0;
  };
  // One more start, as a benchmark would make it: it paints and quits, unless it hands over.
  Run startAgain(const QString& folder) {
    QProcess p;
    p.setProcessEnvironment(environment());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(QUILMO_PATH), {QStringLiteral("--quit-after-first-paint"), folder});
    const bool finished = p.waitForFinished(60000);
    EXPECT_TRUE(finished) << "the start did not end";
    if (!finished) p.kill(), p.waitForFinished();
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError(), t.elapsed()};
  }
  // What the first window printed so far, reading for `ms` or until it printed `wanted`.
  QByteArray firstsOutput(int ms, const QByteArray& wanted = {}) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      first_.waitForReadyRead(50);
      firstOut_ += first_.readAllStandardOutput();
      if ((!wanted.isEmpty() && firstOut_.contains(wanted)) || t.elapsed() >= ms) return firstOut_;
    }
  }
  QProcess first_;
  QByteArray firstOut_;
};

TEST_F(ProgramSecondStartTest, ASecondStartOnTheBookBringsTheFirstWindowForward) {
  ASSERT_NO_FATAL_FAILURE(startFirst(book.folder()));
  const QString link = makeFolder(QStringLiteral("links")) + QStringLiteral("/book");
  ASSERT_TRUE(QFile::link(book.folder(), link));

  const Run second = startAgain(link + QStringLiteral("/"));
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, QStringLiteral("quilmo: %1 is already open in a window (process %2); it was brought to the front\n")
                            .arg(link, QString::number(first_.processId()))
                            .toLocal8Bit());
  EXPECT_EQ(second.err, QByteArray()) << "the second start printed warnings";
  EXPECT_LT(second.ms, 10000);
  const QByteArray told = "quilmo: another start on this book brought the window to the front\n";
  EXPECT_EQ(firstsOutput(10000, told), told);
  EXPECT_EQ(first_.state(), QProcess::Running) << "the first window went away";

  // A start on another book opens its own window and leaves the first alone.
  const QString otherBook = makeFolder(QStringLiteral("other"));
  QFile::copy(path(QStringLiteral("口座名.dat")), otherBook + QStringLiteral("/口座名.dat"));
  QFile::copy(path(QStringLiteral("menuna.dat")), otherBook + QStringLiteral("/menuna.dat"));
  const Run other = startAgain(otherBook);
  EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
  EXPECT_EQ(other.out, "painted\n");
  EXPECT_EQ(firstsOutput(1000), told) << "the start on another book reached the first window";
}

// What a window that went or hangs leaves at the book's address does not stop a start: the start
// opens its window (waiting for an answer first where a window hangs) and takes the address over,
// so that the next start comes to it.
TEST_F(ProgramSecondStartTest, AnAddressNobodyAnswersAtIsTakenOverByTheNextStart) {
  const QString address = platform::bookAddress(book.folder());
  for (const bool hangs : {false, true}) {
    SCOPED_TRACE(hangs ? "a window that hangs" : "a window that was killed");
    int hanging = -1;
    if (hangs) {
      hanging = boundSocket(address, true);
      ASSERT_GE(hanging, 0);
    } else {
      ASSERT_NO_FATAL_FAILURE(startFirst(book.folder()));
      ASSERT_NO_FATAL_FAILURE(stopFirst());  // killed, as in a crash
    }
    const QByteArray left = fileStamp(address);
    ASSERT_FALSE(left.isEmpty()) << "nothing was left behind to test with";

    QElapsedTimer t;
    t.start();
    ASSERT_NO_FATAL_FAILURE(startFirst(book.folder(), left));
    if (hangs) EXPECT_GE(t.elapsed(), platform::kAnswerWaitMs) << "the start did not wait for an answer";
    const Run next = startAgain(book.folder());
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_TRUE(next.out.contains(QStringLiteral("(process %1)").arg(first_.processId()).toLatin1())) << next.out.toStdString();

    ASSERT_NO_FATAL_FAILURE(stopFirst());
    if (hanging >= 0) ::close(hanging);
    QFile::remove(address);
  }
}

// Two starts on one book at once (the menu entry clicked twice): both find no window to ask, and
// the one whose window comes second finds the address taken, asks there and ends; one window
// stays, brought to the front.
TEST_F(ProgramSecondStartTest, TwoStartsAtOnceLeaveOneWindow) {
  QProcess starts[2];
  for (QProcess& p : starts) p.setProcessEnvironment(environment());
  for (QProcess& p : starts) p.start(QStringLiteral(QUILMO_PATH), {book.folder()});
  QElapsedTimer t;
  t.start();
  int ended = -1;
  while (ended < 0 && t.elapsed() < 30000) {
    for (int i = 0; i < 2; ++i)
      if (starts[i].waitForFinished(25)) ended = i;
  }
  ASSERT_GE(ended, 0) << "both starts kept a window open";
  QProcess& stays = starts[1 - ended];
  EXPECT_EQ(starts[ended].exitCode(), 0);
  EXPECT_TRUE(starts[ended].readAllStandardOutput().contains("is already open in a window")) << starts[ended].readAllStandardError().toStdString();
  QByteArray told;
  while (!told.contains("brought the window to the front") && t.elapsed() < 40000 && stays.state() == QProcess::Running) {
    stays.waitForReadyRead(50);
    told += stays.readAllStandardOutput();
  }
  EXPECT_TRUE(told.contains("brought the window to the front")) << told.toStdString();
  EXPECT_FALSE(stays.waitForFinished(500)) << "the other start ended too";
  stays.kill();
  stays.waitForFinished(10000);
}
