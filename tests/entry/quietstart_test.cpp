// A start that finds nothing to do writes nothing: the second start on the same day leaves every
// file and folder of the data folder (the journal's ".quilmo" included) with the same bytes and
// the same modification times, and writes no settings and no backup either.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "entry/startup_logic.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace {

// What a folder holds: for each entry below it (and "." for the folder itself), its kind, its
// bytes and its modification time in nanoseconds.
struct Entry {
  bool folder = false;
  QByteArray bytes;
  qint64 mtimeNs = 0;
  bool operator==(const Entry& o) const { return folder == o.folder && bytes == o.bytes && mtimeNs == o.mtimeNs; }
};
using Snapshot = QMap<QString, Entry>;

qint64 mtimeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QStringList entriesBelow(const QString& root) {
  QStringList out{QStringLiteral(".")};
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out.append(QDir(root).relativeFilePath(it.next()));
  return out;
}

Snapshot snapshot(const QString& root) {
  Snapshot s;
  if (!QFileInfo::exists(root)) return s;
  for (const QString& rel : entriesBelow(root)) {
    const QString path = QDir(root).filePath(rel);
    Entry e;
    e.folder = QFileInfo(path).isDir();
    if (!e.folder) {
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) e.bytes = f.readAll();
    }
    e.mtimeNs = mtimeOf(path);
    s.insert(rel, e);
  }
  return s;
}

// Sets every entry's modification time to one long ago, so that any write after it shows as a
// new time whatever the resolution of the file system's clock. Folders last: setting a file's
// time leaves its folder's time alone, but the order makes that plain.
void ageAll(const QString& root) {
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  QStringList all = entriesBelow(root);
  std::stable_sort(all.begin(), all.end(), [&](const QString& a, const QString& b) {
    return !QFileInfo(QDir(root).filePath(a)).isDir() && QFileInfo(QDir(root).filePath(b)).isDir();
  });
  for (const QString& rel : all)
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(QDir(root).filePath(rel)).constData(), old, AT_SYMLINK_NOFOLLOW), 0)
        << rel.toStdString();
}

// The differences between two snapshots, one line each, for the failure message.
QString differences(const Snapshot& before, const Snapshot& after) {
  QStringList out;
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    if (!after.contains(it.key()))
      out.append(it.key() + QStringLiteral(": removed"));
    else if (!(after[it.key()] == it.value()))
      out.append(it.key() + (after[it.key()].bytes != it.value().bytes ? QStringLiteral(": bytes changed")
                                                                      : QStringLiteral(": modification time changed")));
  }
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (!before.contains(it.key())) out.append(it.key() + QStringLiteral(": created"));
  return out.join('\n');
}

struct StartCase {
  const char* name;
  // The data files before the first start (CP932 lines with CR LF).
  QList<QPair<QString, QStringList>> files;
  // An entry was made through the journal before the first start, so that ".quilmo" holds an
  // action that can be undone.
  bool history = false;
  // What the first start must have made (it did its set-up) and removed.
  QStringList firstStartMakes;
  QStringList firstStartRemoves;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class QuietStartTest : public DataDirTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  void writeCase(const StartCase& c) {
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行"), QStringLiteral("カード")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    for (const auto& [name, lines] : c.files) writeLinesCrLf(name, lines);
    if (c.history) {
      ledger::Operation op(book, QStringLiteral("入力 0510牛乳"));
      ASSERT_TRUE(ledger::appendLines(book, QStringLiteral("G002405.d20"), {QStringLiteral("0510牛乳,2, 150")}));
    }
  }
  // One start as the program makes it (app/main.cpp): the folder opened (checked, leftovers
  // removed, interrupted actions recovered), the main window built, shown and painted offscreen,
  // then closed as by the user, which runs the automatic backup at quit.
  void start() {
    const entry::OpenedBook opened = entry::openBookFolder(book.folder());
    ASSERT_FALSE(opened.book.isNull()) << opened.problem.toStdString();
    EXPECT_EQ(opened.writeProblem, QString());
    EXPECT_EQ(opened.recoveryMessage, QString());
    {
      MainWindow w(opened.book);
      w.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
      w.repaint();
      QApplication::processEvents();
      EXPECT_TRUE(w.close());
    }
    QApplication::processEvents();
  }
  static QString home() { return QFile::decodeName(qgetenv("HOME")); }
};

}  // namespace

TEST_P(QuietStartTest, ASecondStartOnTheSameDayLeavesEveryFileAsItWas) {
  writeCase(GetParam());
  start();
  for (const QString& name : GetParam().firstStartMakes) EXPECT_TRUE(exists(name)) << name.toStdString();
  for (const QString& name : GetParam().firstStartRemoves) EXPECT_FALSE(exists(name)) << name.toStdString();
  ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  const QString settingsFile = QSettings().fileName();
  const QString backups = QDir(home()).filePath(QStringLiteral("quilmo-backups"));
  ASSERT_TRUE(QFileInfo::exists(backups)) << "the first start's quit made no backup";
  ageAll(book.folder());
  ageAll(backups);
  const Snapshot folderBefore = snapshot(book.folder());
  const Snapshot backupsBefore = snapshot(backups);
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(settingsFile).constData(), old, 0), 0) << "no recent books were saved";
  const qint64 settingsBefore = mtimeOf(settingsFile);

  start();

  EXPECT_TRUE(folderBefore == snapshot(book.folder())) << differences(folderBefore, snapshot(book.folder())).toStdString();
  EXPECT_TRUE(backupsBefore == snapshot(backups)) << differences(backupsBefore, snapshot(backups)).toStdString();
  EXPECT_EQ(mtimeOf(settingsFile), settingsBefore) << "the recent books were written again";
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Today is 2024-05-15 in every case.
INSTANTIATE_TEST_SUITE_P(
    Books, QuietStartTest,
    ::testing::Values(
        // The first start sets the book up: balance files, then this month's files.
        StartCase{"NewBook", {}, false,
                  {"Z00", "Z01", "Z02", "G002405.D20", "G012405.D20", "G022405.D20"}},
        // The first start of a new month carries the balances into its files.
        StartCase{"NewMonth",
                  {{"Z00", {" 1500 "}}, {"Z01", {" 20000 "}}, {"Z02", {"-3000 "}},
                   {"G002404.d20", {"0401繰越,1,1000", "0410給料,1, 500"}}},
                  false,
                  {"G002405.D20", "G012405.D20", "G022405.D20"}},
        // A month in use: the first start saves cash's balance as the grid shows it ("652", the
        // file held " 802 ") and removes what an interrupted write left; an undo history is kept.
        StartCase{"MonthInUse",
                  {{"Z00", {" 802 "}}, {"Z01", {" 0 "}}, {"Z02", {" 0 "}}, {"shohizei.txt", {"8"}},
                   {"G002405.d20", {"0501繰越,1,1000", "0503パン,3, 198"}},
                   {"G012405.d20", {"0501繰越,1,0"}}, {"G022405.d20", {"0501繰越,1,0"}},
                   {".Z01.quilmo-a1B2c3", {"0"}}},
                  true,
                  {".quilmo"},
                  {".Z01.quilmo-a1B2c3"}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The same with the program itself, started twice as from the desktop (app/main.cpp: the real
// clock, the user's settings, the main window shown and painted, then closed as by the user with
// its automatic backup). Any write outside an operation would fail in it (the test programs pass
// QUILMO_REQUIRE_OPERATION=1 on to it).
class ProgramStartTest : public DataDirTest {};

TEST_F(ProgramStartTest, TheSecondStartOfTheDayWritesNothing) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行"), QStringLiteral("カード")});
  writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
  const QString home = QFile::decodeName(qgetenv("HOME"));
  auto start = [&] {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILMO_PATH), {QStringLiteral("--quit-after-first-paint"), book.folder()});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("painted\n"));
  };
  const QDate day = QDate::currentDate();
  start();
  const QDate today = QDate::currentDate();
  // The first start set the book up for this month.
  EXPECT_TRUE(exists(QStringLiteral("Z00")));
  EXPECT_TRUE(exists(QStringLiteral("G00%1.D20").arg(today.toString(QStringLiteral("yyMM")))));
  const QString backups = QDir(home).filePath(QStringLiteral("quilmo-backups"));
  ASSERT_TRUE(QFileInfo::exists(backups)) << "the first start's quit made no backup";
  ageAll(book.folder());
  ageAll(backups);
  ageAll(QDir(home).filePath(QStringLiteral(".config")));
  const Snapshot folderBefore = snapshot(book.folder());
  const Snapshot backupsBefore = snapshot(backups);
  const Snapshot settingsBefore = snapshot(QDir(home).filePath(QStringLiteral(".config")));
  ASSERT_TRUE(settingsBefore.contains(QStringLiteral("quilmo/quilmo.conf"))) << "the first start saved no recent books";

  start();

  if (QDate::currentDate() != day) GTEST_SKIP() << "the day changed during the test: run it again";
  EXPECT_TRUE(folderBefore == snapshot(book.folder())) << differences(folderBefore, snapshot(book.folder())).toStdString();
  EXPECT_TRUE(backupsBefore == snapshot(backups)) << differences(backupsBefore, snapshot(backups)).toStdString();
  const Snapshot settingsAfter = snapshot(QDir(home).filePath(QStringLiteral(".config")));
  EXPECT_TRUE(settingsBefore == settingsAfter) << differences(settingsBefore, settingsAfter).toStdString();
}

// A balance file that already holds the balance the grid shows, in the spaced form that entries
// into an account not on screen and the command line write (" 802 "), is left as it is by the
// start, which then makes no journal record that could stand in the way of an undo. One that
// holds another balance is saved from the grid, in the plain form.
TEST_F(QuietStartTest, TheStartSavesCashsBalanceOnlyWhenItDiffers) {
  const struct {
    const char* held;
    QByteArray after;
    bool written;
  } cases[] = {{" 802 ", " 802 \r\n", false}, {"802", "802\r\n", false}, {" 900 ", "802\r\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    QDir(book.folder()).removeRecursively();
    QDir().mkpath(book.folder());
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("銀行")});
    writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
    writeLinesCrLf(QStringLiteral("Z00"), {QString::fromLatin1(c.held)});
    writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 0 ")});
    writeLinesCrLf(QStringLiteral("G002405.d20"), {QStringLiteral("0501繰越,1,1000"), QStringLiteral("0503パン,3, 198")});
    writeLinesCrLf(QStringLiteral("G012405.d20"), {QStringLiteral("0501繰越,1,0")});
    ageAll(book.folder());
    const Entry before = snapshot(book.folder()).value(QStringLiteral("Z00"));

    start();

    const Entry after = snapshot(book.folder()).value(QStringLiteral("Z00"));
    EXPECT_EQ(after.bytes, c.after);
    EXPECT_EQ(after.mtimeNs != before.mtimeNs, c.written);
    EXPECT_EQ(QFileInfo::exists(QDir(book.folder()).filePath(QStringLiteral(".quilmo"))), c.written);
  }
}
