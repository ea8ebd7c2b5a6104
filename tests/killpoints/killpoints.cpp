// The kill-point harness: runs each multi-file action of the fixture book in a child process
// that ends itself (_exit, as a kill would end it) at the N-th step of the data store and the
// journal (a write, a flush of a file or a folder, a rename, a create, a removal), for every N
// until the action completes. After each kill the program's start-up recovery runs, and the
// data folder must then be byte for byte the folder before the action or the folder after it:
// never anything else.
//
// Power loss: a kill loses nothing the process wrote, the kernel still holds it; a power cut
// loses whatever was not flushed. So at each point the child also builds the folders a power
// cut there could leave: every file holds its bytes as of its last flush (a file never flushed
// is empty), and each folder holds its entries as of its last flush plus, in order, some of the
// creates, renames and removals made in it since: none, the first one, the first two, ... all of
// them (a journaling file system puts a folder's changes on disk in the order they were made).
// The journal folder and the book's folder are taken independently. Each such folder gets
// start-up recovery too and must end before or after the action.
//
// For both, the journal must be consistent afterwards: no record left running, and undo and
// redo offering what they offered before the action (folder before) or after it (folder after);
// where the folder is the one after an action, undo must give back the folder before.
//
//   killpoints [--stride K] [--no-power-loss]
//     --stride K        tries every K-th point only (K = 1, every one, by default)
//     --no-power-loss   only the kill
//     --only TEXT       only the actions whose name holds TEXT
//
// Prints per action the points tried, how many ended before / after, and how many left a
// folder that is neither; exits 1 when any folder was neither, a journal was not consistent,
// or an action failed.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDataStream>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/book.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace {

constexpr int kKilled = 77;
// The points at the end of each action that a sampled run tries too.
constexpr int kLastPoints = 6;

// The data files of a snapshot: the journal's own files are not data.
testbook::Folder dataOnly(const testbook::Folder& all) {
  testbook::Folder out;
  for (auto it = all.cbegin(); it != all.cend(); ++it)
    if (!it.key().startsWith(ledger::kJournalFolder + QLatin1Char('/'))) out.insert(it.key(), it.value());
  return out;
}

// The whole folder of the book, the journal's files included (as ".quilmo/NAME").
testbook::Folder withJournal(const ledger::Book& book) {
  testbook::Folder f = testbook::snapshot(book);
  QDir j(book.filePath(ledger::kJournalFolder));
  for (const QString& n : j.entryList(QDir::Files | QDir::Hidden)) {
    QFile file(j.filePath(n));
    if (file.open(QIODevice::ReadOnly)) f.insert(ledger::kJournalFolder + QLatin1Char('/') + n, file.readAll());
  }
  return f;
}

void restoreAll(const ledger::Book& book, const testbook::Folder& f) {
  testbook::Folder data;
  for (auto it = f.cbegin(); it != f.cend(); ++it)
    if (!it.key().contains(QLatin1Char('/'))) data.insert(it.key(), it.value());
  testbook::restore(book, data);
  for (auto it = f.cbegin(); it != f.cend(); ++it) {
    if (!it.key().contains(QLatin1Char('/'))) continue;
    QDir(book.folder()).mkpath(ledger::kJournalFolder);
    QFile file(book.filePath(it.key()));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot restore the journal");
    file.write(it.value());
  }
  ledger::forgetListing(book);
}

// The first file in which two folders differ, for the report.
QString firstDifference(const testbook::Folder& a, const testbook::Folder& b) {
  for (auto it = a.cbegin(); it != a.cend(); ++it)
    if (!b.contains(it.key()) || b.value(it.key()) != it.value()) return it.key();
  for (auto it = b.cbegin(); it != b.cend(); ++it)
    if (!a.contains(it.key())) return it.key();
  return QString();
}


// ---- The disk as a power cut would leave it ----

// What the child knows of the disk: for each folder, its entries as last flushed and the changes
// made since; for each file, its bytes as last flushed. Files are told apart by an id of their
// own (an inode number can be used again once a file is removed).
class PowerModel {
 public:
  explicit PowerModel(const ledger::Book& book) : book_(book) {
    live_[0] = list(QString());
    live_[1] = list(ledger::kJournalFolder);
    for (int f = 0; f < 2; ++f) {
      for (auto it = live_[f].cbegin(); it != live_[f].cend(); ++it) flushed_.insert(it.value(), read(f, it.key()));
      durable_[f] = live_[f];
    }
  }

  // Called before each step of the store: the step before it has now been made.
  void step(ledger::WriteStep step, const QString& name) {
    resolve();
    lastStep_ = step;
    lastName_ = name;
    haveLast_ = true;
  }

  // The folders a power cut now could leave (journal files as ".quilmo/NAME"), without repeats.
  QList<testbook::Folder> variants() {
    resolve();
    haveLast_ = false;
    QList<testbook::Folder> out;
    for (int k0 = 0; k0 <= pending_[0].size(); ++k0) {
      const Entries book = applied(0, k0);
      for (int k1 = 0; k1 <= pending_[1].size(); ++k1) {
        testbook::Folder f;
        for (auto it = book.cbegin(); it != book.cend(); ++it)
          if (it.key() != ledger::kJournalFolder) f.insert(it.key(), flushed_.value(it.value()));
        if (book.contains(ledger::kJournalFolder)) {
          const Entries journal = applied(1, k1);
          for (auto it = journal.cbegin(); it != journal.cend(); ++it)
            f.insert(ledger::kJournalFolder + QLatin1Char('/') + it.key(), flushed_.value(it.value()));
        }
        if (!out.contains(f)) out.append(f);
        if (!book.contains(ledger::kJournalFolder)) break;
      }
    }
    return out;
  }

 private:
  using Entries = QMap<QString, qint64>;                   // name -> file id
  using Change = QMap<QString, std::optional<qint64>>;     // name -> new file id, or removed

  static bool temporary(const QString& name) {
    static const QRegularExpression own(QStringLiteral("^\\..+\\.quilmo-[A-Za-z0-9]{6}$"));
    return own.match(name).hasMatch();
  }

  QString dirPath(int f) const { return f == 0 ? book_.folder() : book_.filePath(ledger::kJournalFolder); }

  // The entries of a folder (the book's folder: its files and the journal folder), by file id.
  Entries list(const QString& folder) {
    Entries out;
    const QString path = folder.isEmpty() ? book_.folder() : book_.filePath(folder);
    DIR* d = ::opendir(QFile::encodeName(path).constData());
    if (!d) return out;
    QHash<quint64, qint64> seen;
    while (dirent* e = ::readdir(d)) {
      const QString n = QFile::decodeName(e->d_name);
      if (n == QStringLiteral(".") || n == QStringLiteral("..") || temporary(n)) continue;
      struct stat st {};
      if (::lstat(QFile::encodeName(path + QLatin1Char('/') + n).constData(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode) && (!folder.isEmpty() || n != ledger::kJournalFolder)) continue;
      out.insert(n, idOf(quint64(st.st_ino)));
    }
    ::closedir(d);
    return out;
  }

  // The id of the file with this inode number: the one it had, while it is still in a folder.
  qint64 idOf(quint64 inode) {
    const auto it = inodeIds_.constFind(inode);
    if (it != inodeIds_.constEnd()) return *it;
    const qint64 id = ++lastId_;
    inodeIds_.insert(inode, id);
    return id;
  }

  QByteArray read(int f, const QString& name) const {
    QFile file(dirPath(f) + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The last step announced has been made: note the changes of each folder and what is on disk.
  void resolve() {
    if (!haveLast_) return;
    haveLast_ = false;
    Entries now[2] = {list(QString()), list(ledger::kJournalFolder)};
    // Inode numbers of files gone from every folder may be used again by new files.
    QSet<qint64> present;
    for (const Entries& e : now)
      for (qint64 id : e) present.insert(id);
    for (const Entries& e : live_)
      for (auto it = e.cbegin(); it != e.cend(); ++it)
        if (!present.contains(it.value())) inodeIds_.remove(inodeIds_.key(it.value()));
    for (int f = 0; f < 2; ++f) {
      Change c;
      for (auto it = now[f].cbegin(); it != now[f].cend(); ++it)
        if (live_[f].value(it.key(), -1) != it.value()) c.insert(it.key(), it.value());
      for (auto it = live_[f].cbegin(); it != live_[f].cend(); ++it)
        if (!now[f].contains(it.key())) c.insert(it.key(), std::nullopt);
      if (!c.isEmpty()) pending_[f].append(c);
      live_[f] = now[f];
    }
    if (lastStep_ == ledger::WriteStep::Flush) {
      if (lastName_ == QStringLiteral(".")) {
        durable_[0] = live_[0];
        pending_[0].clear();
      } else if (lastName_ == ledger::kJournalFolder) {
        durable_[1] = live_[1];
        pending_[1].clear();
      } else if (lastName_.startsWith(ledger::kJournalFolder + QLatin1Char('/'))) {
        const QString n = lastName_.mid(ledger::kJournalFolder.size() + 1);
        if (live_[1].contains(n)) flushed_.insert(live_[1].value(n), read(1, n));
      } else {
        // A data file's new bytes, flushed in its temporary file before it is renamed into place.
        const QString prefix = QLatin1Char('.') + lastName_ + QStringLiteral(".quilmo-");
        QDir dir(book_.folder());
        for (const QString& n : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
          struct stat st {};
          if (::lstat(QFile::encodeName(dir.filePath(n)).constData(), &st) == 0)
            flushed_.insert(idOf(quint64(st.st_ino)), read(0, n));
        }
      }
    }
  }

  Entries applied(int f, int count) const {
    Entries e = durable_[f];
    for (int i = 0; i < count; ++i)
      for (auto it = pending_[f][i].cbegin(); it != pending_[f][i].cend(); ++it) {
        if (it.value())
          e.insert(it.key(), *it.value());
        else
          e.remove(it.key());
      }
    return e;
  }

  ledger::Book book_;
  Entries live_[2];
  Entries durable_[2];
  QList<Change> pending_[2];
  QHash<qint64, QByteArray> flushed_;
  QHash<quint64, qint64> inodeIds_;
  qint64 lastId_ = 0;
  bool haveLast_ = false;
  ledger::WriteStep lastStep_ = ledger::WriteStep::Write;
  QString lastName_;
};

// The point after n: every stride-th, then each of the last kLastPoints of an action of `steps`
// steps.
int nextPoint(int n, int stride, int steps) {
  const int tail = steps - kLastPoints + 1;
  if (n + 1 >= tail) return n + 1;
  return std::min(n + stride, tail);
}

struct Tally {
  int points = 0;
  int before = 0;
  int after = 0;
  int neither = 0;
  int cuts = 0;  // folders a power cut could leave
  int cutBefore = 0;
  int cutAfter = 0;
  int cutNeither = 0;
  bool failed = false;
};

// A case: the folder it starts from (journal included) and what it runs; `action` when it is
// an action that undo takes back.
struct Case {
  QString name;
  testbook::Folder start;
  std::function<bool(const ledger::Book&)> run;
  bool action = true;
};

// What undo and redo offer.
struct Offer {
  QString undo;
  QString redo;
  bool operator==(const Offer& o) const { return undo == o.undo && redo == o.redo; }
};
Offer offerOf(const ledger::Book& book) { return Offer{ledger::undoName(book), ledger::redoName(book)}; }

enum class Side { Before, After, Neither };

// What the next start of the program does before it reads the book, then which side the folder
// is on; a journal that is not consistent with that side makes it Neither, with `why` said.
Side recoverAndJudge(const ledger::Book& book, const Case& c, const testbook::Folder& before,
                     const testbook::Folder& after, const Offer& offerBefore, const Offer& offerAfter, QString* why) {
  ledger::forgetListing(book);
  ledger::recoverInterrupted(book);
  ledger::removeLeftoverTemporaries(book);
  const testbook::Folder now = dataOnly(withJournal(book));
  const Side side = now == before ? Side::Before : now == after ? Side::After : Side::Neither;
  if (side == Side::Neither) {
    *why = QStringLiteral("%1 differs from before, %2 from after")
               .arg(firstDifference(before, now), firstDifference(after, now));
    return side;
  }
  if (!ledger::interruptedActions(book).isEmpty()) {
    *why = QStringLiteral("a record is still running after recovery");
    return Side::Neither;
  }
  const Offer offer = offerOf(book);
  const Offer& expected = side == Side::Before ? offerBefore : offerAfter;
  if (!(offer == expected)) {
    *why = QStringLiteral("undo offers \"%1\" and redo \"%2\" instead of \"%3\" and \"%4\"")
               .arg(offer.undo, offer.redo, expected.undo, expected.redo);
    return Side::Neither;
  }
  if (side == Side::After && c.action) {
    const ledger::JournalOutcome u = ledger::undoLast(book);
    if (!u.ok || dataOnly(withJournal(book)) != before) {
      *why = QStringLiteral("undo after recovery did not give back the folder before (%1)").arg(u.message);
      return Side::Neither;
    }
  }
  return side;
}

void count(Side side, int* before, int* after, int* neither) {
  ++(side == Side::Before ? *before : side == Side::After ? *after : *neither);
}

Tally runCase(const ledger::Book& book, const Case& c, int stride, bool powerLoss, const QString& variantsFile) {
  Tally t;
  restoreAll(book, c.start);
  const testbook::Folder before = dataOnly(withJournal(book));
  const Offer offerBefore = offerOf(book);
  int steps = 0;
  ledger::setFaultHook([&steps](ledger::WriteStep, const QString&) {
    ++steps;
    return true;
  });
  const bool ran = c.run(book);
  ledger::setFaultHook(nullptr);
  if (!ran) {
    std::printf("  %s: the action failed without a kill\n", qPrintable(c.name));
    t.failed = true;
    return t;
  }
  ledger::removeLeftoverTemporaries(book);
  const testbook::Folder after = dataOnly(withJournal(book));
  const Offer offerAfter = offerOf(book);
  if (after == before) {
    std::printf("  %s: the action changed nothing\n", qPrintable(c.name));
    t.failed = true;
    return t;
  }
  // Every K-th point, and the last few always: the end of an action is where its durability is
  // decided.
  for (int n = 1;; n = nextPoint(n, stride, steps)) {
    restoreAll(book, c.start);
    QFile::remove(variantsFile);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      int step = 0;
      std::optional<PowerModel> model;
      if (powerLoss) model.emplace(book);
      ledger::setFaultHook([&step, &model, n, &variantsFile](ledger::WriteStep s, const QString& name) {
        if (++step == n) {
          if (model) {
            QFile out(variantsFile);
            if (!out.open(QIODevice::WriteOnly)) ::_exit(2);
            QDataStream stream(&out);
            stream << model->variants();
            out.close();
          }
          ::_exit(kKilled);
        }
        if (model) model->step(s, name);
        return true;
      });
      ::_exit(c.run(book) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) qFatal("child ended abnormally");
    if (WEXITSTATUS(status) != kKilled) {
      if (WEXITSTATUS(status) != 0) {
        std::printf("  %s: the action failed in the child\n", qPrintable(c.name));
        t.failed = true;
      }
      break;  // the action completed before the N-th step: every point was tried
    }
    ++t.points;
    QString why;
    const Side killed = recoverAndJudge(book, c, before, after, offerBefore, offerAfter, &why);
    count(killed, &t.before, &t.after, &t.neither);
    if (killed == Side::Neither)
      std::printf("  %s: kill point %d left a folder that is neither: %s\n", qPrintable(c.name), n, qPrintable(why));
    if (!powerLoss) continue;
    QList<testbook::Folder> cuts;
    QFile in(variantsFile);
    if (!in.open(QIODevice::ReadOnly)) qFatal("the child left no power-cut folders");
    QDataStream stream(&in);
    stream >> cuts;
    for (int v = 0; v < cuts.size(); ++v) {
      restoreAll(book, cuts[v]);
      const Side side = recoverAndJudge(book, c, before, after, offerBefore, offerAfter, &why);
      ++t.cuts;
      count(side, &t.cutBefore, &t.cutAfter, &t.cutNeither);
      if (side == Side::Neither)
        std::printf("  %s: a power cut at point %d (folder %d of %d) left a folder that is neither: %s\n",
                    qPrintable(c.name), n, v + 1, int(cuts.size()), qPrintable(why));
    }
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int stride = 1;
  const QStringList args = app.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--stride"));
  if (at >= 0) stride = std::max(1, args.value(at + 1).toInt());
  const bool powerLoss = !args.contains(QStringLiteral("--no-power-loss"));
  const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
  const QString only = onlyAt >= 0 ? args.value(onlyAt + 1) : QString();

  // The folder lives in memory when it can (/dev/shm): a kill does not depend on flushes to
  // disk, and the thousands of flushes then cost nothing. KILLPOINTS_DIR chooses another place.
  QString base = qEnvironmentVariable("KILLPOINTS_DIR");
  if (base.isEmpty() && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) base = QStringLiteral("/dev/shm");
  QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/killpoints-XXXXXX")
                                   : base + QStringLiteral("/killpoints-XXXXXX"));
  if (!dir.isValid()) qFatal("no temporary folder");
  QTemporaryDir side;
  if (!side.isValid()) qFatal("no temporary folder");
  const QString variantsFile = side.filePath(QStringLiteral("cuts"));
  const ledger::Book book = ledger::Book::at(dir.path());
  testbook::writeBook(book);
  const testbook::Folder fixture = withJournal(book);

  QList<Case> cases;
  for (const testbook::Action& a : testbook::actions()) cases.append(Case{a.name, fixture, a.run});
  // Undo and redo are multi-file steps too: after the edit and after the delete with partner.
  const QList<testbook::Action> undone = {{QStringLiteral("edit 24 months back"), testbook::editTwoYearsBack},
                                          {QStringLiteral("delete with partner 24 months back"),
                                           testbook::deleteTransferTwoYearsBack}};
  for (const auto& [name, action] : undone) {
    restoreAll(book, fixture);
    if (!action(book)) qFatal("set-up of the undo case failed");
    const testbook::Folder done = withJournal(book);
    cases.append(
        Case{QStringLiteral("undo of ") + name, done, [](const ledger::Book& b) { return ledger::undoLast(b).ok; }, false});
    restoreAll(book, done);
    if (!ledger::undoLast(book).ok) qFatal("set-up of the redo case failed");
    cases.append(Case{QStringLiteral("redo of ") + name, withJournal(book),
                      [](const ledger::Book& b) { return ledger::redoNext(b).ok; }, false});
  }

  Tally total;
  std::printf("kill points (every %d%s%s) in %s:\n", stride, stride == 1 ? "" : " only",
              powerLoss ? ", with the folders a power cut there could leave" : "", qPrintable(dir.path()));
  for (const Case& c : cases) {
    if (!c.name.contains(only)) continue;
    const Tally t = runCase(book, c, stride, powerLoss, variantsFile);
    std::printf("  %-44s %5d kill points: %5d before, %5d after, %d neither\n", qPrintable(c.name), t.points,
                t.before, t.after, t.neither);
    if (powerLoss)
      std::printf("  %-44s %5d power cuts:  %5d before, %5d after, %d neither\n", "", t.cuts, t.cutBefore,
                  t.cutAfter, t.cutNeither);
    total.points += t.points;
    total.before += t.before;
    total.after += t.after;
    total.neither += t.neither;
    total.cuts += t.cuts;
    total.cutBefore += t.cutBefore;
    total.cutAfter += t.cutAfter;
    total.cutNeither += t.cutNeither;
    total.failed = total.failed || t.failed;
  }
  std::printf("total: %d kill points, %d folders before, %d after, %d neither before nor after\n", total.points,
              total.before, total.after, total.neither);
  if (powerLoss)
    std::printf("total: %d power-cut folders, %d before, %d after, %d neither before nor after\n", total.cuts,
                total.cutBefore, total.cutAfter, total.cutNeither);
  return (total.neither > 0 || total.cutNeither > 0 || total.failed) ? 1 : 0;
}
