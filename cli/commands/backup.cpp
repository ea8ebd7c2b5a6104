// quilmo-cli backup, backups and restore: the backup window's work from a terminal
// (backup/backup_logic.h). Their help and options; what they do is in backup_run.cpp, which
// runs in the module of cli/exchange.h.
#include "cli/command.h"
#include "cli/exchange.h"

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

}  // namespace

const Command& backupCommand() {
  // The run pointer is runInExchange<kBackup>, so backup runs through the module of
  // cli/exchange.h, with kBackup selecting the work.
  static const Command command{QStringLiteral("backup"), kBackupHelp,
                               {QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("フォルダー"))}, runInExchange<kBackup>};
  return command;
}

const Command& backupsCommand() {
  // Without --in, the folder to list comes from the backup settings, the same default backup uses
  // for --to.
  static const Command command{QStringLiteral("backups"), kBackupsHelp,
                               {QCommandLineOption(QStringLiteral("in"), QString(), QStringLiteral("フォルダー"))}, runInExchange<kBackups>};
  return command;
}

const Command& restoreCommand() {
  // dry-run has no value name, so it is a plain flag. takesWord is true because the ZIP file
  // follows the command word and is read there by wordAfterCommand.
  static const Command command{QStringLiteral("restore"), kRestoreHelp, {QCommandLineOption(QStringLiteral("dry-run"))},
                               runInExchange<kRestore>, true};
  return command;
}

}  // namespace cli
