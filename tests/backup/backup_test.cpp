// Backups: the ZIP as a second reader sees it, naming and listing, pruning, restore and its undo,
// hostile archives, a failed write, the automatic backup, and the command line.
#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "backup/backup_logic.h"
#include "cli/app.h"
#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace {

using Files = QMap<QString, QByteArray>;

class BackupTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ASSERT_TRUE(store_.isValid());
    folder = store_.path() + QStringLiteral("/backups");
  }
  void TearDown() override {
    backup::setZipWriteHook({});
    DataDirTest::TearDown();
  }

  // A small book: the account list, the menu, month and balance files, the totals register,
  // with Japanese names and CP932 bytes; and two files that are not part of a backup.
  void makeBook() {
    writeLinesCrLf(ledger::kAccountListFile, {QStringLiteral("銀行")});
    writeLinesCrLf(ledger::kMenuFile, sixteenLineMenu());
    writeLinesCrLf(QStringLiteral("G002405.D20"), {QStringLiteral("0501繰越,0,1000"), QStringLiteral("0505パン,2,198")});
    writeLinesCrLf(QStringLiteral("G012405.D20"), {QStringLiteral("0501繰越,0,50000")});
    writeLinesCrLf(QStringLiteral("Z00"), {QStringLiteral("802")});
    writeLinesCrLf(ledger::kTotalsFile, {QStringLiteral("2024-05-01,50802")});
    writeBytes(ledger::kScratchFile, "scratch\r\n");
    writeBytes(QStringLiteral("memo.txt"), "not a data file\r\n");
    ledger::forgetListing(book);
  }

  // The files a backup of makeBook() holds.
  Files bookBackupFiles() const {
    Files f;
    for (const QString& n : {ledger::kAccountListFile, ledger::kMenuFile, QStringLiteral("G002405.D20"),
                             QStringLiteral("G012405.D20"), QStringLiteral("Z00"), ledger::kTotalsFile})
      f.insert(n, bytesOf(n));
    return f;
  }

  // Every file of the book's folder but the journal, with its bytes.
  Files folderFiles() const {
    Files f;
    for (const QString& n : fileNames())
      if (n != ledger::kJournalFolder) f.insert(n, bytesOf(n));
    return f;
  }

  QStringList backupNames() const {
    QStringList names;
    for (const backup::BackupInfo& b : backup::listBackups(folder)) names.append(b.fileName);
    return names;
  }

  static QDateTime at(int day, int h, int m, int s) { return QDateTime(QDate(2024, 5, day), QTime(h, m, s)); }

  QString folder;

 private:
  QTemporaryDir store_;
};

// The names and bytes of a ZIP as python3's zipfile reads them, with the UTF-8 flag of each name.
struct SecondReading {
  bool ran = false;
  Files files;
  QMap<QString, bool> utf8Flag;
};
SecondReading readWithPython(const QString& zip) {
  SecondReading r;
  if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) return r;
  QProcess p;
  p.start(QStringLiteral("python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "for i in z.infolist():\n"
                          "    sys.stdout.write('%s\\t%d\\t%s\\n' % (i.filename, (i.flag_bits >> 11) & 1, z.read(i).hex()))\n"),
           zip});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return r;
  r.ran = true;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList f = line.split(QLatin1Char('\t'));
    r.files.insert(f[0], QByteArray::fromHex(f[2].toLatin1()));
    r.utf8Flag.insert(f[0], f[1] == QStringLiteral("1"));
  }
  return r;
}

TEST_F(BackupTest, ASecondReaderFindsEveryDataFileByteForByteUnderItsJapaneseName) {
  makeBook();
  const backup::BackupResult r = backup::writeBackup(book, folder, 30, at(15, 9, 30, 5));
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.fileName, QStringLiteral("quilmo-20240515-093005.zip"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{r.fileName});  // no temporary left

  const SecondReading second = readWithPython(r.path);
  if (!second.ran) GTEST_SKIP() << "python3 with zipfile is not available: the second reader was not run";
  EXPECT_EQ(second.files, bookBackupFiles());
  EXPECT_TRUE(second.utf8Flag.value(ledger::kAccountListFile));
  EXPECT_TRUE(second.utf8Flag.value(ledger::kTotalsFile));
  // unzip, where installed, lists the same names.
  if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), r.path});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    QStringList expected = bookBackupFiles().keys();
    expected.sort();
    EXPECT_EQ(names, expected);
  }
}

TEST_F(BackupTest, BackupsOfTheSameSecondGetASuffixAndAreListedNewestFirst) {
  makeBook();
  for (const QDateTime& when : {at(14, 23, 0, 0), at(15, 8, 0, 0), at(15, 8, 0, 0), at(15, 8, 0, 0)})
    ASSERT_TRUE(backup::writeBackup(book, folder, 30, when).ok);
  QFile::copy(path(QStringLiteral("memo.txt")), folder + QStringLiteral("/notes.zip"));  // not a backup's name
  const QList<backup::BackupInfo> all = backup::listBackups(folder);
  EXPECT_EQ(backupNames(), (QStringList{QStringLiteral("quilmo-20240515-080000-3.zip"), QStringLiteral("quilmo-20240515-080000-2.zip"),
                                        QStringLiteral("quilmo-20240515-080000.zip"), QStringLiteral("quilmo-20240514-230000.zip")}));
  ASSERT_EQ(all.size(), 4);
  EXPECT_EQ(all[3].made, at(14, 23, 0, 0));
  EXPECT_EQ(all[3].files, 6);
  EXPECT_EQ(all[3].size, QFileInfo(all[3].path).size());
  EXPECT_TRUE(all[3].problem.isEmpty());
}

TEST_F(BackupTest, PruningKeepsTheNewestOfTheKeptNumber) {
  makeBook();
  for (int day = 10; day <= 14; ++day) ASSERT_TRUE(backup::writeBackup(book, folder, 30, at(day, 12, 0, 0)).ok);
  const backup::BackupResult r = backup::writeBackup(book, folder, 3, at(15, 12, 0, 0));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pruned, (QStringList{QStringLiteral("quilmo-20240512-120000.zip"), QStringLiteral("quilmo-20240511-120000.zip"),
                                   QStringLiteral("quilmo-20240510-120000.zip")}));
  EXPECT_EQ(backupNames(), (QStringList{QStringLiteral("quilmo-20240515-120000.zip"), QStringLiteral("quilmo-20240514-120000.zip"),
                                        QStringLiteral("quilmo-20240513-120000.zip")}));
}

// A backup is reported written only once the backup folder's entries are on disk: the folder is
// flushed after the ZIP takes its name and again after older ones are pruned, and a flush that
// fails is told.
TEST_F(BackupTest, TheBackupFolderIsFlushedAfterTheZipIsNamedAndAfterPruning) {
  makeBook();
  ASSERT_TRUE(backup::writeBackup(book, folder, 1, at(10, 12, 0, 0)).ok);
  QStringList asked;
  backup::setZipWriteHook([&asked](const QString& path) {
    asked.append(path);
    return true;
  });
  const backup::BackupResult r = backup::writeBackup(book, folder, 1, at(11, 12, 0, 0));
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.pruned, QStringList{QStringLiteral("quilmo-20240510-120000.zip")});
  EXPECT_EQ(asked, (QStringList{QDir(folder).filePath(QStringLiteral(".quilmo-20240511-120000.zip.part")), folder, folder}));

  backup::setZipWriteHook([this](const QString& path) { return path != folder; });
  const backup::BackupResult unflushed = backup::writeBackup(book, folder, 30, at(12, 12, 0, 0));
  EXPECT_FALSE(unflushed.ok);
  EXPECT_EQ(unflushed.message, QStringLiteral("バックアップを %1 に書けませんでした（フォルダーの内容をディスクに書けません: %2）")
                                   .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(strerror(EIO))));
}

// The backup of the present state that a restore makes first prunes the folder: the backup being
// restored, the oldest of the kept number, stays (the one after it goes instead).
TEST_F(BackupTest, RestoringTheOldestOfTheKeptBackupsKeepsIt) {
  makeBook();
  for (int day = 10; day <= 12; ++day) ASSERT_TRUE(backup::writeBackup(book, folder, 3, at(day, 12, 0, 0)).ok);
  const QString oldest = folder + QStringLiteral("/quilmo-20240510-120000.zip");
  ASSERT_TRUE(QFile::exists(oldest));
  {
    ledger::Operation op(book, QStringLiteral("後の変更"));
    ASSERT_TRUE(ledger::writeBytes(book, QStringLiteral("G002405.D20"), crlf({QStringLiteral("0501繰越,0,1000")})).ok);
  }
  const backup::RestoreResult r = backup::restore(book, oldest, folder, 3, at(13, 12, 0, 0));
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_TRUE(QFile::exists(oldest));
  EXPECT_EQ(backupNames(), (QStringList{QStringLiteral("quilmo-20240513-120000.zip"), QStringLiteral("quilmo-20240512-120000.zip"),
                                        QStringLiteral("quilmo-20240510-120000.zip")}));
}

TEST_F(BackupTest, RestoreMakesTheBookExactlyTheBackupAndOneUndoBringsBackTheStateBefore) {
  makeBook();
  const Files atBackup = folderFiles();
  const backup::BackupResult saved = backup::writeBackup(book, folder, 30, at(14, 20, 0, 0));
  ASSERT_TRUE(saved.ok);
  // Later: a month file changed, one added, one removed, a file that is not data added.
  {
    ledger::Operation op(book, QStringLiteral("後の変更"));
    ASSERT_TRUE(ledger::writeBytes(book, QStringLiteral("G002405.D20"), crlf({QStringLiteral("0501繰越,0,1000")})).ok);
    ASSERT_TRUE(ledger::writeBytes(book, QStringLiteral("G002406.D20"), crlf({QStringLiteral("0601繰越,0,1000")})).ok);
    ASSERT_TRUE(ledger::removeFile(book, ledger::kTotalsFile));
  }
  writeBytes(QStringLiteral("later.txt"), "kept\r\n");
  ledger::forgetListing(book);
  const Files beforeRestore = folderFiles();

  const backup::RestoreResult r = backup::restore(book, saved.path, folder, 30, at(15, 10, 0, 0));
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.plan.written, (QStringList{QStringLiteral("G002405.D20"), ledger::kTotalsFile}));
  EXPECT_EQ(r.plan.removed, QStringList{QStringLiteral("G002406.D20")});
  Files expected = atBackup;
  expected.insert(QStringLiteral("later.txt"), "kept\r\n");  // not a data file: left alone
  EXPECT_EQ(folderFiles(), expected);
  // The state before the restore was backed up first.
  ASSERT_TRUE(r.before.ok);
  Files beforeData = beforeRestore;
  beforeData.remove(QStringLiteral("later.txt"));
  beforeData.remove(QStringLiteral("memo.txt"));
  beforeData.remove(ledger::kScratchFile);
  EXPECT_EQ(backup::readBackup(r.before.path).files, beforeData);

  EXPECT_EQ(ledger::undoName(book), backup::restoreActionName(saved.fileName));
  const ledger::JournalOutcome undone = ledger::undoLast(book);
  ASSERT_TRUE(undone.ok) << undone.message.toStdString();
  ledger::forgetListing(book);
  EXPECT_EQ(folderFiles(), beforeRestore);
}

// A ZIP entry for the hostile archives; libarchive reads a backslash in a ZIP name as "/".
struct Entry {
  QString name;
  QByteArray bytes;
  // (ZIP has no hard links: libarchive writes a hard link as a plain file, so a ZIP cannot carry
  // one for the reader's hard-link check to meet.)
  enum Kind { File, Symlink, Folder } kind = File;
  QString target;  // of a link
};

// Writes a ZIP of these entries with libarchive, names as UTF-8.
void writeZip(const QString& path, const QList<Entry>& entries) {
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "hdrcharset=UTF-8");
  ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
  for (const Entry& en : entries) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, en.name.toUtf8().constData());
    archive_entry_set_perm(e, 0644);
    switch (en.kind) {
      case Entry::File: archive_entry_set_filetype(e, AE_IFREG); archive_entry_set_size(e, en.bytes.size()); break;
      case Entry::Symlink: archive_entry_set_filetype(e, AE_IFLNK); archive_entry_set_symlink_utf8(e, en.target.toUtf8().constData()); break;
      case Entry::Folder: archive_entry_set_filetype(e, AE_IFDIR); break;
    }
    ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    if (en.kind == Entry::File && !en.bytes.isEmpty()) archive_write_data(a, en.bytes.constData(), size_t(en.bytes.size()));
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

struct HostileCase {
  const char* label;
  QList<Entry> extra;     // besides a valid account list and menu
  bool withBookFiles;     // the account list and menu are in it
  QString refusal;        // the start of the message
};

TEST_F(BackupTest, HostileArchivesAreRefusedAndChangeNothing) {
  // The book lies in a folder of the test's own, so that "nothing appeared beside the book" can be
  // checked without other programs' files in the shared temporary folder getting in the way.
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  ASSERT_TRUE(QDir(parent.path()).mkdir(QStringLiteral("book")));
  book = ledger::Book::at(parent.filePath(QStringLiteral("book")));
  makeBook();
  const QByteArray evil = "0501evil,2,1\r\n";
  const QList<HostileCase> cases = {
      {"climbs out", {{QStringLiteral("../G002405.D20"), evil}}, true, QStringLiteral("「../G002405.D20」はフォルダーの外を指しています")},
      {"climbs out through a folder", {{QStringLiteral("a/../../Z00"), evil}}, true, QStringLiteral("「a/../../Z00」はフォルダーの外を指しています")},
      {"absolute", {{QStringLiteral("/tmp/G002405.D20"), evil}}, true, QStringLiteral("「/tmp/G002405.D20」は絶対パスです")},
      {"drive letter", {{QStringLiteral("C:\\G002405.D20"), evil}}, true, QStringLiteral("「C:/G002405.D20」は絶対パスです")},
      {"folder part", {{QStringLiteral("sub/G002405.D20"), evil}}, true, QStringLiteral("「sub/G002405.D20」はフォルダーを含んでいます")},
      {"backslash folder", {{QStringLiteral("sub\\Z00"), evil}}, true, QStringLiteral("「sub/Z00」はフォルダーを含んでいます")},
      {"folder entry", {{QStringLiteral("sub/"), {}, Entry::Folder}}, true, QStringLiteral("「sub/」はフォルダーを含んでいます")},
      {"symbolic link", {{QStringLiteral("G002405.D20"), {}, Entry::Symlink, QStringLiteral("/etc/passwd")}}, true,
       QStringLiteral("「G002405.D20」はシンボリックリンクです")},
      {"not a data file", {{QStringLiteral("run.sh"), "rm -rf ~\n"}}, true,
       QStringLiteral("「run.sh」は家計簿のデータファイルの名前ではありません")},
      {"the scratch file", {{QStringLiteral("file.tmp"), evil}}, true,
       QStringLiteral("「file.tmp」は家計簿のデータファイルの名前ではありません")},
      {"the same name twice", {{QStringLiteral("g002405.d20"), evil}, {QStringLiteral("G002405.D20"), evil}}, true,
       QStringLiteral("「G002405.D20」が2回入っています")},
      {"not a book", {{QStringLiteral("G002405.D20"), evil}}, false, QStringLiteral("家計簿のバックアップではありません")},
      // Each of the two files that make a book is needed on its own.
      {"no category menu", {{ledger::kAccountListFile, "銀行\r\n"}, {QStringLiteral("G002405.D20"), evil}}, false,
       QStringLiteral("家計簿のバックアップではありません")},
      {"no account list", {{ledger::kMenuFile, "収入,給料\r\n"}, {QStringLiteral("G002405.D20"), evil}}, false,
       QStringLiteral("家計簿のバックアップではありません")},
  };
  const Files before = folderFiles();
  const QString outside = QFileInfo(book.folder()).absolutePath();
  const QStringList outsideBefore = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    QList<Entry> entries;
    if (c.withBookFiles)
      entries = {{ledger::kAccountListFile, bytesOf(ledger::kAccountListFile)}, {ledger::kMenuFile, bytesOf(ledger::kMenuFile)}};
    entries += c.extra;
    const QString zip = folder + QStringLiteral("-hostile.zip");
    QFile::remove(zip);
    writeZip(zip, entries);
    const backup::RestoreResult r = backup::restore(book, zip, folder, 30, at(15, 10, 0, 0));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.plan.problem.startsWith(c.refusal)) << r.plan.problem.toStdString();
    EXPECT_EQ(folderFiles(), before);
    EXPECT_FALSE(QDir(folder).exists()) << "a refused restore writes no backup";
    EXPECT_TRUE(ledger::undoName(book).isEmpty());
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
  }
  // Not a ZIP at all.
  const QString notZip = folder + QStringLiteral("-not.zip");
  QFile f(notZip);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("PK not really");
  f.close();
  const backup::RestoreResult r = backup::restore(book, notZip, folder, 30, at(15, 10, 0, 0));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.plan.problem.startsWith(QStringLiteral("ZIP ファイルとして読めません"))) << r.plan.problem.toStdString();
  EXPECT_EQ(folderFiles(), before);
}

TEST_F(BackupTest, AFullDiskAtTheZipWriteLeavesNoPartialZipAndTheRestoreIsStillDone) {
  makeBook();
  ASSERT_TRUE(backup::writeBackup(book, folder, 30, at(14, 20, 0, 0)).ok);
  const QString saved = backupNames().constFirst();
  {
    ledger::Operation op(book, QStringLiteral("後の変更"));
    ASSERT_TRUE(ledger::writeBytes(book, QStringLiteral("Z00"), crlf({QStringLiteral("1")})).ok);
  }
  backup::setZipWriteHook([](const QString&) { return false; });
  const backup::BackupResult failed = backup::writeBackup(book, folder, 30, at(15, 9, 0, 0));
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.message, QStringLiteral("バックアップを %1 に書けませんでした（%2）")
                                .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(strerror(ENOSPC))));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{saved});

  // The restore writes a backup of the present state first; that failing does not stop it.
  const backup::RestoreResult r = backup::restore(book, QDir(folder).filePath(saved), folder, 30, at(15, 9, 0, 0));
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.before.ok);
  EXPECT_TRUE(r.message.endsWith(failed.message)) << r.message.toStdString();
  EXPECT_EQ(bytesOf(QStringLiteral("Z00")), crlf({QStringLiteral("802")}));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
}

// One automatic backup a day, at quit after a change, holding that day's last state.
TEST_F(BackupTest, TheAutomaticBackupIsMadeOnceADayAfterAChange) {
  makeBook();
  struct Step {
    QDateTime quit;
    QString change;  // Z00's new content; empty: no change before this quit
    backup::AutomaticResult::Kind kind;
    QStringList backupsAfter;
  };
  const QString d14 = QStringLiteral("quilmo-20240514-180000.zip"), d15a = QStringLiteral("quilmo-20240515-090000.zip"),
                d15b = QStringLiteral("quilmo-20240515-210000.zip"), d16 = QStringLiteral("quilmo-20240516-080000.zip");
  const QList<Step> steps = {
      {at(14, 18, 0, 0), {}, backup::AutomaticResult::Written, {d14}},              // no backup yet
      {at(14, 19, 0, 0), {}, backup::AutomaticResult::NotNeeded, {d14}},            // nothing changed
      {at(15, 9, 0, 0), QStringLiteral("1"), backup::AutomaticResult::Written, {d15a, d14}},
      {at(15, 12, 0, 0), {}, backup::AutomaticResult::NotNeeded, {d15a, d14}},
      {at(15, 21, 0, 0), QStringLiteral("2"), backup::AutomaticResult::Written, {d15b, d14}},  // replaces the morning's
      {at(16, 8, 0, 0), QStringLiteral("3"), backup::AutomaticResult::Written, {d16, d15b, d14}},
  };
  QString last;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.quit.toString().toStdString());
    if (!s.change.isEmpty()) {
      ledger::Operation op(book, QStringLiteral("変更"));
      ASSERT_TRUE(ledger::writeBytes(book, QStringLiteral("Z00"), crlf({s.change})).ok);
    }
    const backup::AutomaticResult r = backup::backupAfterChange(book, folder, 30, s.quit, last);
    EXPECT_EQ(r.kind, s.kind);
    if (r.kind == backup::AutomaticResult::Written) last = r.backup.fileName;
    EXPECT_EQ(backupNames(), s.backupsAfter);
  }
  // A data file added since the newest backup (the others as they were) is a change too.
  {
    ledger::Operation op(book, QStringLiteral("変更"));
    ASSERT_TRUE(ledger::writeBytes(book, QStringLiteral("G002406.D20"), crlf({QStringLiteral("0601繰越,0,1000")})).ok);
  }
  EXPECT_EQ(backup::backupAfterChange(book, folder, 30, at(16, 20, 0, 0), last).kind, backup::AutomaticResult::Written);
  // The day's backup holds that day's last state.
  EXPECT_EQ(backup::readBackup(QDir(folder).filePath(d15b)).files.value(QStringLiteral("Z00")), crlf({QStringLiteral("2")}));
}

TEST_F(BackupTest, SettingsAreKeptPerBookWithTheDefaultFolderUnderHome) {
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(folder));
  const backup::Settings fresh = backup::loadSettings(book);
  EXPECT_EQ(fresh.folder, folder + QStringLiteral("/quilmo-backups/") + QFileInfo(book.folder()).fileName());
  EXPECT_EQ(fresh.keep, 30);
  backup::saveSettings(book, {QStringLiteral("/elsewhere"), 7, QStringLiteral("quilmo-20240515-090000.zip")});
  const backup::Settings saved = backup::loadSettings(book);
  EXPECT_EQ(saved.folder, QStringLiteral("/elsewhere"));
  EXPECT_EQ(saved.keep, 7);
  EXPECT_EQ(saved.lastAutomatic, QStringLiteral("quilmo-20240515-090000.zip"));
  QTemporaryDir other;
  EXPECT_EQ(backup::loadSettings(ledger::Book::at(other.path())).keep, 30);
  qputenv("HOME", home);
}

// quilmo-cli backup, backups and restore (in process).
TEST_F(BackupTest, TheCommandLineBacksUpListsAndRestores) {
  makeBook();
  auto run = [&](QStringList args, cli::Output& o) { return cli::run(QStringList{QStringLiteral("-d"), book.folder()} + args, o); };
  cli::Output o1;
  ASSERT_EQ(run({QStringLiteral("backup"), QStringLiteral("--to"), folder}, o1), cli::kOk) << o1.err.toStdString();
  const QString name = backupNames().constFirst();
  cli::Output o2;
  ASSERT_EQ(run({QStringLiteral("backups"), QStringLiteral("--in"), folder}, o2), cli::kOk);
  const backup::BackupInfo info = backup::listBackups(folder).constFirst();
  EXPECT_EQ(QString::fromUtf8(o2.out), QStringLiteral("%1\t%2\t%3\t6\n").arg(name, info.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).arg(info.size));

  {
    ledger::Operation op(book, QStringLiteral("変更"));
    ASSERT_TRUE(ledger::writeBytes(book, QStringLiteral("Z00"), crlf({QStringLiteral("1")})).ok);
  }
  backup::saveSettings(book, {folder, 30, {}});
  const QString zip = QDir(folder).filePath(name);
  cli::Output dry;
  ASSERT_EQ(run({QStringLiteral("restore"), QStringLiteral("--dry-run"), zip}, dry), cli::kOk) << dry.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(dry.out), QStringLiteral("書き戻す: Z00\n変わらない: 5 ファイル\n"));
  EXPECT_EQ(bytesOf(QStringLiteral("Z00")), crlf({QStringLiteral("1")}));
  cli::Output done;
  ASSERT_EQ(run({QStringLiteral("restore"), zip}, done), cli::kOk) << done.err.toStdString();
  EXPECT_EQ(bytesOf(QStringLiteral("Z00")), crlf({QStringLiteral("802")}));
  EXPECT_EQ(backupNames().size(), 2);  // the state before the restore was backed up first

  cli::Output refused, missing, extra;
  const QString bad = folder + QStringLiteral("-bad.zip");
  writeZip(bad, {{QStringLiteral("../Z00"), "1\r\n"}});
  EXPECT_EQ(run({QStringLiteral("restore"), bad}, refused), cli::kFindings);
  EXPECT_EQ(QString::fromUtf8(refused.err), QStringLiteral("bad.zip から戻せません: 「../Z00」はフォルダーの外を指しています\n").prepend(QFileInfo(folder).fileName() + QStringLiteral("-")));
  EXPECT_EQ(run({QStringLiteral("restore"), folder + QStringLiteral("/none.zip")}, missing), cli::kCannotRun);
  EXPECT_EQ(run({QStringLiteral("restore"), zip, zip}, extra), cli::kCannotRun);
}

}  // namespace
