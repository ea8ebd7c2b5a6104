// The kill-point harness: runs each multi-file action of the fixture book in a child process
// that ends itself (_exit, as a kill or a power cut would end it) at the N-th write, flush or
// rename of the data store, for every N until the action completes. After each kill the
// program's start-up recovery runs, and the data folder must then be byte for byte the folder
// before the action or the folder after it: never anything else.
//
//   killpoints [--stride K]   tries every K-th kill point only (K = 1, every one, by default)
//
// Prints per action the kill points tried, how many ended before / after, and how many left a
// folder that is neither; exits 1 when any folder was neither or an action failed.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "common/book.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace {

constexpr int kKilled = 77;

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

struct Tally {
  int points = 0;
  int before = 0;
  int after = 0;
  int neither = 0;
  bool failed = false;
};

// A case: the folder it starts from (journal included) and what it runs.
struct Case {
  QString name;
  testbook::Folder start;
  std::function<bool(const ledger::Book&)> run;
};

Tally runCase(const ledger::Book& book, const Case& c, int stride) {
  Tally t;
  restoreAll(book, c.start);
  const testbook::Folder before = dataOnly(withJournal(book));
  if (!c.run(book)) {
    std::printf("  %s: the action failed without a kill\n", qPrintable(c.name));
    t.failed = true;
    return t;
  }
  ledger::removeLeftoverTemporaries(book);
  const testbook::Folder after = dataOnly(withJournal(book));
  if (after == before) {
    std::printf("  %s: the action changed nothing\n", qPrintable(c.name));
    t.failed = true;
    return t;
  }
  for (int n = 1;; n += stride) {
    restoreAll(book, c.start);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      int step = 0;
      ledger::setFaultHook([&step, n](ledger::WriteStep, const QString&) {
        if (++step == n) ::_exit(kKilled);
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
      break;  // the action completed before the N-th step: every kill point was tried
    }
    ++t.points;
    // What the next start of the program does before it reads the book.
    ledger::forgetListing(book);
    ledger::recoverInterrupted(book);
    ledger::removeLeftoverTemporaries(book);
    const testbook::Folder now = dataOnly(withJournal(book));
    if (now == before) {
      ++t.before;
    } else if (now == after) {
      ++t.after;
    } else {
      ++t.neither;
      std::printf("  %s: kill point %d left a folder that is neither (%s differs from before, %s from after)\n",
                  qPrintable(c.name), n, qPrintable(firstDifference(before, now)),
                  qPrintable(firstDifference(after, now)));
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

  // The folder lives in memory when it can (/dev/shm): a kill does not depend on flushes to
  // disk, and the thousands of flushes then cost nothing. KILLPOINTS_DIR chooses another place.
  QString base = qEnvironmentVariable("KILLPOINTS_DIR");
  if (base.isEmpty() && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) base = QStringLiteral("/dev/shm");
  QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/killpoints-XXXXXX")
                                   : base + QStringLiteral("/killpoints-XXXXXX"));
  if (!dir.isValid()) qFatal("no temporary folder");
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
    cases.append(Case{QStringLiteral("undo of ") + name, done, [](const ledger::Book& b) { return ledger::undoLast(b).ok; }});
    restoreAll(book, done);
    if (!ledger::undoLast(book).ok) qFatal("set-up of the redo case failed");
    cases.append(Case{QStringLiteral("redo of ") + name, withJournal(book), [](const ledger::Book& b) { return ledger::redoNext(b).ok; }});
  }

  Tally total;
  std::printf("kill points (every %d%s) in %s:\n", stride, stride == 1 ? "" : " only", qPrintable(dir.path()));
  for (const Case& c : cases) {
    const Tally t = runCase(book, c, stride);
    std::printf("  %-40s %5d kill points: %5d before, %5d after, %d neither\n", qPrintable(c.name), t.points,
                t.before, t.after, t.neither);
    total.points += t.points;
    total.before += t.before;
    total.after += t.after;
    total.neither += t.neither;
    total.failed = total.failed || t.failed;
  }
  std::printf("total: %d kill points, %d folders before, %d after, %d neither before nor after\n", total.points,
              total.before, total.after, total.neither);
  return (total.neither > 0 || total.failed) ? 1 : 0;
}
