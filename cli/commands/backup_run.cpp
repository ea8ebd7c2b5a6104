// What quilmo-cli backup, backups and restore do (their help and options: backup.cpp).
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "backup/backup_logic.h"
#include "cli/command.h"
#include "cli/exchange.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace cli {
namespace {

// An option given on the command line is made absolute against the current directory; for example,
// --to bk run from /home/u gives /home/u/bk. Without the option, the folder saved in the backup
// settings is used.
QString folderOption(const ledger::Book& book, const QCommandLineParser& p, const QString& option) {
  return p.isSet(option) ? QFileInfo(p.value(option)).absoluteFilePath() : backup::loadSettings(book).folder;
}

}  // namespace

int runBackup(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  ledger::setReadOnly(book, true);  // a backup reads the book only
  warnInterrupted(book, o);
  // Without the account list file the folder is not taken as a book, and nothing is zipped.
  if (!ledger::fileExists(book, ledger::kAccountListFile)) {
    say(o.err, QStringLiteral("%1 は家計簿のフォルダーではありません（%2 がありません）").arg(book.folder(), ledger::kAccountListFile));
    return kCannotRun;
  }
  const QString folder = folderOption(book, p, QStringLiteral("to"));
  // The keep count always comes from the settings, even when --to overrides the folder, so pruning
  // follows the saved limit.
  const backup::BackupResult r =
      backup::writeBackup(book, folder, backup::loadSettings(book).keep, QDateTime::currentDateTime());
  if (!r.ok) {
    say(o.err, r.message);
    return kFindings;
  }
  say(o.out, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), r.message));
  for (const QString& gone : r.pruned) say(o.out, QStringLiteral("古いバックアップ %1 を削除しました").arg(gone));
  return kOk;
}

int runBackups(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  ledger::setReadOnly(book, true);
  const QString folder = folderOption(book, p, QStringLiteral("in"));
  if (!QFileInfo(folder).isDir()) {
    say(o.err, QStringLiteral("バックアップのフォルダー「%1」がありません").arg(folder));
    return kCannotRun;
  }
  const QList<backup::BackupInfo> all = backup::listBackups(folder);
  // A readable backup prints its name, time, size and file count, separated by tabs; an unreadable
  // one prints its problem in place of the count.
  for (const backup::BackupInfo& b : all)
    say(o.out, b.problem.isEmpty()
                   ? QStringLiteral("%1\t%2\t%3\t%4").arg(b.fileName, b.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(b.size).arg(b.files)
                   : QStringLiteral("%1\t%2\t%3\t読めません: %4").arg(b.fileName, b.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(b.size).arg(b.problem));
  // An empty folder is not an error: the note goes to stderr and the exit code is still kOk.
  if (all.isEmpty()) say(o.err, QStringLiteral("%1 にバックアップはありません").arg(folder));
  return kOk;
}

int runRestore(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  const auto given = wordAfterCommand(p);
  if (!given) {
    say(o.err, QStringLiteral("戻すバックアップの ZIP ファイルを1つ指定してください（quilmo-cli restore --help）"));
    return kCannotRun;
  }
  // The path is made absolute before the isFile test. The error message still shows the word as
  // typed, while the restore uses the absolute path.
  const QString zip = QFileInfo(*given).absoluteFilePath();
  if (!QFileInfo(zip).isFile()) {
    say(o.err, QStringLiteral("ZIP ファイル「%1」がありません").arg(*given));
    return kCannotRun;
  }
  const bool dryRun = p.isSet(QStringLiteral("dry-run"));
  // Only a real restore takes back an action a crash cut short; a dry run must not write, so it
  // leaves that action as it is.
  if (!dryRun)
    if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  if (dryRun) {
    ledger::setReadOnly(book, true);
    // With the book read-only, the plan only lists what would be written back, what would be
    // removed, and how many files would stay unchanged.
    const backup::RestorePlan plan = backup::planRestore(book, zip);
    if (!plan.ok) {
      say(o.err, QStringLiteral("%1 から戻せません: %2").arg(QFileInfo(zip).fileName(), plan.problem));
      return kFindings;
    }
    for (const QString& f : plan.written) say(o.out, QStringLiteral("書き戻す: %1").arg(f));
    for (const QString& f : plan.removed) say(o.out, QStringLiteral("削除する: %1").arg(f));
    say(o.out, QStringLiteral("変わらない: %1 ファイル").arg(plan.unchanged.size()));
    return kOk;
  }
  const backup::Settings settings = backup::loadSettings(book);
  const backup::RestoreResult r = backup::restore(book, zip, settings.folder, settings.keep, QDateTime::currentDateTime());
  // The backup taken before restoring is reported only when it succeeded and has a message. It is
  // shown even when the restore then fails.
  if (!r.before.message.isEmpty() && r.before.ok) say(o.out, QStringLiteral("戻す前の状態: %1").arg(r.before.message));
  if (!r.ok) {
    say(o.err, r.message);
    return kFindings;
  }
  say(o.out, r.message);
  return kOk;
}

}  // namespace cli
