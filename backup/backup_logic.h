#pragma once
// Backups of a book: ZIP files of its data files kept in a folder outside the book, listed,
// pruned to a kept number, and restored as one undoable action. Window-free (QtCore and
// libarchive): the backup window and quilmo-cli's backup, backups and restore commands call these.
//
// A backup is "quilmo-YYYYMMDD-HHMMSS.zip" (with "-2", "-3", … when that second already has one)
// holding every data file of the book under its bare name, stored as UTF-8 with the ZIP's UTF-8
// flag, so that any unzip shows 口座名.dat. It is written to a hidden temporary name in the backup
// folder, read back and compared entry by entry with the book's bytes, and only then renamed to
// its name: a failed write (a full disk) leaves no ZIP behind under a backup's name.
//
// The journal (.quilmo/) is not in a backup: it holds the undo history of this folder's files as
// they were, which means nothing beside other files; a restore is itself an operation of the
// journal, so the book's own history stays right and one undo takes the restore back.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "ledger/book.h"

namespace backup {

// How many backups are kept when the user has not chosen.
inline constexpr int kDefaultKeep = 30;

// Whether a bare file name is one that a backup holds and a restore may write: a data file of
// the book (ledger::isDataFileName, the import's rules file among them), but not "file.tmp", the
// store's scratch copy.
bool isBackupFileName(const QString& name);

// The book's files that a backup holds (their names as they are in the folder), sorted.
QStringList bookFiles(const ledger::Book& book);

// A backup file found in a backup folder.
struct BackupInfo {
  QString fileName;  // quilmo-YYYYMMDD-HHMMSS[-N].zip
  QString path;      // absolute
  QDateTime made;    // from the name
  int sequence = 1;  // the -N suffix (1 when none)
  qint64 size = 0;   // bytes
  int files = -1;    // entries; -1 when it cannot be read as a backup
  QString problem;   // why it cannot be read (empty when it can)
};

// The backups in `folder`, newest first. Files of other names are not listed.
QList<BackupInfo> listBackups(const QString& folder);
// Why the book cannot be restored from `backup`, for the user ("このバックアップは読めないため戻せ
// ません（…）"); empty when it can be read.
QString restoreRefusal(const BackupInfo& backup);

// What writing a backup did.
struct BackupResult {
  bool ok = false;
  QString fileName;      // the backup written
  QString path;
  int files = 0;         // how many data files it holds
  QStringList pruned;    // older backups removed to keep the kept number
  QString message;       // for the user: what was done, or the folder and the reason it failed
};

// Writes a backup of the book into `folder` (made when missing), named from `now`, then removes
// the oldest backups beyond `keep`, never the backup `spare` (the one a restore is taking back).
// Writes nothing in the book.
BackupResult writeBackup(const ledger::Book& book, const QString& folder, int keep, const QDateTime& now,
                         const QString& spare = {});

// Removes the oldest backups of `folder` beyond `keep` (at least one is kept), never `spare`
// (a path): it counts among the kept ones. Returns the names removed.
QStringList prune(const QString& folder, int keep, const QString& spare = {});

// The data files of a backup, read and checked. A ZIP is taken only when every entry is a plain
// file whose name is a bare data-file name of the book (no folder part, no "..", not absolute,
// not a link, not two names that differ only in letter case) and the account list and the menu
// are among them.
struct ArchiveContent {
  bool ok = false;
  QString problem;                  // why it was refused (for the user)
  QMap<QString, QByteArray> files;  // name as stored → bytes
};
ArchiveContent readBackup(const QString& zipPath);

// What a restore does (or would do) to the book.
struct RestorePlan {
  bool ok = false;
  QString problem;        // why it is refused
  QStringList written;    // files whose bytes change or which are created
  QStringList removed;    // files of the book that the backup lacks
  QStringList unchanged;  // files already holding the backup's bytes
};
// Reads and checks the backup and compares it with the book. Changes nothing.
RestorePlan planRestore(const ledger::Book& book, const QString& zipPath);

struct RestoreResult {
  bool ok = false;        // the book now holds the backup's files
  bool changed = false;   // data files changed (one undo takes them back)
  RestorePlan plan;
  BackupResult before;    // the backup of the state before the restore
  QString message;        // for the user
};
// Makes the book's data files exactly those of the backup, as one operation of the journal:
// first a backup of the present state is written into `backupFolder` (a failure there is told in
// the result and does not stop the restore: the undo still holds the present state), then every
// file of the backup is written and every data file the backup lacks is removed. Files that are
// not data files are left alone. A refused archive changes nothing.
RestoreResult restore(const ledger::Book& book, const QString& zipPath, const QString& backupFolder, int keep,
                      const QDateTime& now);

// The operation name of a restore, shown in the undo menu.
QString restoreActionName(const QString& zipFileName);

// The automatic backup, made at quit after a change: when the book's data files differ from those
// of the newest backup in `folder`, a backup is written. The automatic backup made earlier on the
// same day (`lastAutomatic`, the name the previous call returned) is then removed, so that one
// automatic backup a day holds that day's last state; backups made by hand or before a restore
// are never removed that way.
struct AutomaticResult {
  enum Kind { NotNeeded, Written, Failed } kind = NotNeeded;
  BackupResult backup;
  QString superseded;  // the same day's earlier automatic backup that was removed
};
AutomaticResult backupAfterChange(const ledger::Book& book, const QString& folder, int keep, const QDateTime& now,
                                  const QString& lastAutomatic);

// The backup settings of a book, kept with QSettings per book folder.
struct Settings {
  QString folder;          // where the backups go
  int keep = kDefaultKeep; // how many are kept
  QString lastAutomatic;   // the name of the last automatic backup
};
// ~/quilmo-backups/<book folder name>/
QString defaultFolder(const ledger::Book& book);
Settings loadSettings(const ledger::Book& book);
void saveSettings(const ledger::Book& book, const Settings& settings);

// A seam for tests: called before the ZIP's bytes are written to its temporary file; returning
// false makes the write fail as a full disk would (part of the bytes are written first).
using ZipWriteHook = std::function<bool(const QString& path)>;
void setZipWriteHook(ZipWriteHook hook);

}  // namespace backup
