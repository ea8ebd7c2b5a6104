// quilmo-cli backup, backups and restore: the backup window's work from a terminal
// (backup/backup_logic.h).
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "backup/backup_logic.h"
#include "cli/command.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace cli {
namespace {

const char kBackupHelp[] =
    "使い方: quilmo-cli [-d フォルダー] backup [--to フォルダー]\n"
    "\n"
    "帳簿のデータファイルを ZIP ファイル quilmo-YYYYMMDD-HHMMSS.zip にまとめ、読み直して確かめてから\n"
    "バックアップのフォルダーに置きます。古いものは保存数（画面の「バックアップ」で設定、既定30）を\n"
    "超えた分を削除します。\n"
    "  --to   バックアップのフォルダー（既定は画面で選んだフォルダー、なければ ~/quilmo-backups/帳簿名/）\n"
    "\n"
    "終了コード: 0 書いた、1 書けなかった、2 実行できない\n";

const char kBackupsHelp[] =
    "使い方: quilmo-cli [-d フォルダー] backups [--in フォルダー]\n"
    "\n"
    "バックアップを新しい順に、ファイル名、日時、大きさ（バイト）、ファイル数で示します。\n"
    "  --in   バックアップのフォルダー（既定は backup と同じ）\n"
    "\n"
    "終了コード: 0 示した、2 実行できない\n";

const char kRestoreHelp[] =
    "使い方: quilmo-cli [-d フォルダー] restore [--dry-run] ZIPファイル\n"
    "\n"
    "帳簿のデータファイルをバックアップの時点のものにします。先に今の状態をバックアップし、戻すことは\n"
    "1つの操作として記録されるので、画面の「元に戻す」で戻す前に戻ります。バックアップにない帳簿の\n"
    "データファイルは削除し、データファイルでないファイルはそのままにします。\n"
    "家計簿のバックアップでない ZIP（口座名.dat か menuna.dat がない）や、フォルダーの外を指す名前、\n"
    "絶対パス、フォルダーを含む名前、リンク、データファイルでない名前を含む ZIP は、何も変えずに断ります。\n"
    "  --dry-run   書き戻す・削除するファイルを示すだけで、何も変えません\n"
    "\n"
    "終了コード: 0 戻した（--dry-run: 戻せる）、1 断った・書けなかった、2 実行できない\n";

QString folderOption(const ledger::Book& book, const QCommandLineParser& p, const QString& option) {
  return p.isSet(option) ? QFileInfo(p.value(option)).absoluteFilePath() : backup::loadSettings(book).folder;
}

int runBackup(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  ledger::setReadOnly(book, true);  // a backup reads the book only
  warnInterrupted(book, o);
  if (!ledger::fileExists(book, ledger::kAccountListFile)) {
    say(o.err, QStringLiteral("%1 は家計簿のフォルダーではありません（%2 がありません）").arg(book.folder(), ledger::kAccountListFile));
    return kCannotRun;
  }
  const QString folder = folderOption(book, p, QStringLiteral("to"));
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
  for (const backup::BackupInfo& b : all)
    say(o.out, b.problem.isEmpty()
                   ? QStringLiteral("%1\t%2\t%3\t%4").arg(b.fileName, b.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(b.size).arg(b.files)
                   : QStringLiteral("%1\t%2\t%3\t読めません: %4").arg(b.fileName, b.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(b.size).arg(b.problem));
  if (all.isEmpty()) say(o.err, QStringLiteral("%1 にバックアップはありません").arg(folder));
  return kOk;
}

int runRestore(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  QStringList words = p.positionalArguments();
  words.removeAll(QString());
  // The words are the command and the ZIP file.
  if (words.size() != 2) {
    say(o.err, QStringLiteral("戻すバックアップの ZIP ファイルを1つ指定してください（quilmo-cli restore --help）"));
    return kCannotRun;
  }
  const QString zip = QFileInfo(words.constLast()).absoluteFilePath();
  if (!QFileInfo(zip).isFile()) {
    say(o.err, QStringLiteral("ZIP ファイル「%1」がありません").arg(words.constLast()));
    return kCannotRun;
  }
  const bool dryRun = p.isSet(QStringLiteral("dry-run"));
  if (!dryRun)
    if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) say(o.err, recovered);
  if (dryRun) {
    ledger::setReadOnly(book, true);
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
  if (!r.before.message.isEmpty() && r.before.ok) say(o.out, QStringLiteral("戻す前の状態: %1").arg(r.before.message));
  if (!r.ok) {
    say(o.err, r.message);
    return kFindings;
  }
  say(o.out, r.message);
  return kOk;
}

}  // namespace

const Command& backupCommand() {
  static const Command command{QStringLiteral("backup"), kBackupHelp,
                               {QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("フォルダー"))}, runBackup};
  return command;
}

const Command& backupsCommand() {
  static const Command command{QStringLiteral("backups"), kBackupsHelp,
                               {QCommandLineOption(QStringLiteral("in"), QString(), QStringLiteral("フォルダー"))}, runBackups};
  return command;
}

const Command& restoreCommand() {
  static const Command command{QStringLiteral("restore"), kRestoreHelp, {QCommandLineOption(QStringLiteral("dry-run"))},
                               runRestore, true};
  return command;
}

}  // namespace cli
