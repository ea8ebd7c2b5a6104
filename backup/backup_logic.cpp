/*
 * Makes, checks, lists, prunes and restores ZIP backups of a book's data files through libarchive.
 * writeBackup gathers the files, zips them in memory, writes a hidden .part file, reads it back
 * through readZipBytes and compares it before renaming it into place, then flushes the folder and
 * prunes old backups. readZipBytes is the one reader, so listBackups, readBackup, planRestore and
 * restore all share its checks of names, links, types, duplicates, sizes and the two required
 * files. Per-book settings live in QSettings. The hook set by setZipWriteHook can make the file
 * write and the folder flush fail.
 */
#include "backup/backup_logic.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSet>
#include <algorithm>

#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace backup {
namespace {

// This is a function-local static, so the hook exists before its first use. setZipWriteHook
// replaces it, and writeFileFlushed and flushFolder consult it; an empty hook changes nothing.
ZipWriteHook& zipWriteHook() {
  static ZipWriteHook hook;
  return hook;
}

const QRegularExpression& backupNamePattern() {
  // Group 1 is the date as yyyyMMdd, group 2 the time as HHmmss, and group 3 an optional sequence.
  // Hidden ".….zip.part" names never match, so unfinished writes are never listed.
  static const QRegularExpression re(QStringLiteral("^quilmo-(\\d{8})-(\\d{6})(?:-(\\d+))?\\.zip$"));
  return re;
}

// The largest entry a restore reads: far above any book, far below what would exhaust memory.
constexpr qint64 kMaxEntryBytes = qint64(256) * 1024 * 1024;

// libarchive converts entry names between UTF-8 and the C library's character set, and fails
// where that set is not UTF-8: without LANG, as timers and cron run commands, or with a locale
// that the system never generated. The book's names are UTF-8 whatever the locale, so the
// character type is made UTF-8 (C.UTF-8, which every Debian system has) before the first archive.
void useUtf8Names() {
  // The static initialiser runs once per process and changes only LC_CTYPE, and only when the
  // current codeset is not UTF-8.
  static const bool done = [] {
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    return true;
  }();
  (void)done;
}

// This is the write callback for archive_write_open. The client data is the QByteArray being
// filled, and returning the full length tells libarchive that everything was taken.
la_ssize_t appendToArray(struct archive*, void* target, const void* buffer, size_t length) {
  static_cast<QByteArray*>(target)->append(static_cast<const char*>(buffer), qsizetype(length));
  return la_ssize_t(length);
}

// The ZIP of these files, names stored as UTF-8 with the UTF-8 flag. Empty `error` when written.
QByteArray zipOf(const QMap<QString, QByteArray>& files, const QDateTime& now, QString* error) {
  useUtf8Names();
  QByteArray out;
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "hdrcharset=UTF-8");
  // With one byte per last block the archive is not padded out to a block size, so the bytes are
  // exactly the ZIP.
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &out, nullptr, appendToArray, nullptr) != ARCHIVE_OK) {
    *error = QString::fromUtf8(archive_error_string(a));
    archive_write_free(a);
    return {};
  }
  // The loop stops at the first entry that fails, so `error` keeps the first message; the close
  // below only fills it when nothing failed before.
  for (auto it = files.cbegin(); it != files.cend() && error->isEmpty(); ++it) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, it.key().toUtf8().constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, it.value().size());
    archive_entry_set_mtime(e, now.toSecsSinceEpoch(), 0);
    if (archive_write_header(a, e) != ARCHIVE_OK ||
        (it.value().size() > 0 && archive_write_data(a, it.value().constData(), size_t(it.value().size())) < 0))
      *error = QString::fromUtf8(archive_error_string(a));
    archive_entry_free(e);
  }
  if (archive_write_close(a) != ARCHIVE_OK && error->isEmpty()) *error = QString::fromUtf8(archive_error_string(a));
  archive_write_free(a);
  // After an error the partly written bytes are still returned, so callers must go by `error`.
  return out;
}

// Why an entry's name is refused, or empty when it is a bare data-file name.
QString nameProblem(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("名前のない項目があります");
  // Both kinds of slash split the name, so Windows-style paths are judged like POSIX ones.
  const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
  // ".." is checked before absolute paths and folders, so "../x" is reported as pointing outside
  // the folder.
  if (parts.contains(QStringLiteral("..")))
    return QStringLiteral("「%1」はフォルダーの外を指しています").arg(name);
  if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
      QRegularExpression(QStringLiteral("^[A-Za-z]:")).match(name).hasMatch())
    return QStringLiteral("「%1」は絶対パスです").arg(name);
  if (parts.size() > 1) return QStringLiteral("「%1」はフォルダーを含んでいます").arg(name);
  if (!isBackupFileName(name)) return QStringLiteral("「%1」は家計簿のデータファイルの名前ではありません").arg(name);
  return {};
}

// Reads a ZIP's entries with the checks of readBackup, from bytes.
ArchiveContent readZipBytes(const QByteArray& data) {
  ArchiveContent c;
  // Every refusal clears what was gathered, so an archive is taken whole or not at all.
  auto refuse = [&c](const QString& why) {
    c.ok = false;
    c.problem = why;
    c.files.clear();
    return c;
  };
  useUtf8Names();
  struct archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  if (archive_read_open_memory(a, data.constData(), size_t(data.size())) != ARCHIVE_OK) {
    const QString why = QString::fromUtf8(archive_error_string(a));
    archive_read_free(a);
    return refuse(QStringLiteral("ZIP ファイルとして読めません（%1）").arg(why));
  }
  QSet<QString> seen;  // lower-case names
  QString problem;
  struct archive_entry* e = nullptr;
  int r;
  // Each entry is judged in this order: a readable name, no link, an acceptable name, a regular
  // file, not seen before, and then its data.
  while (problem.isEmpty() && (r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
    const char* utf8 = archive_entry_pathname_utf8(e);
    if (!utf8) {
      problem = QStringLiteral("名前を読めない項目があります");
      break;
    }
    const QString name = QString::fromUtf8(utf8);
    if (archive_entry_symlink(e) || archive_entry_filetype(e) == AE_IFLNK) {
      problem = QStringLiteral("「%1」はシンボリックリンクです").arg(name);
      break;
    }
    if (archive_entry_hardlink(e)) {
      problem = QStringLiteral("「%1」はハードリンクです").arg(name);
      break;
    }
    if (const QString why = nameProblem(name); !why.isEmpty()) {
      problem = why;
      break;
    }
    if (archive_entry_filetype(e) != AE_IFREG) {
      problem = QStringLiteral("「%1」は普通のファイルではありません").arg(name);
      break;
    }
    // Names are compared lower-cased, so A.dat and a.dat in one archive count as a duplicate.
    if (seen.contains(name.toLower())) {
      problem = QStringLiteral("「%1」が2回入っています").arg(name);
      break;
    }
    seen.insert(name.toLower());
    QByteArray bytes;
    char buffer[65536];
    la_ssize_t n;
    // Data is read in 64 KiB chunks, and reading stops once the total passes kMaxEntryBytes, so at
    // most one chunk beyond the limit is held before the entry is refused.
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, qsizetype(n));
      if (bytes.size() > kMaxEntryBytes) break;
    }
    if (n < 0) {
      problem = QStringLiteral("「%1」を読めません（%2）").arg(name, QString::fromUtf8(archive_error_string(a)));
      break;
    }
    if (bytes.size() > kMaxEntryBytes) {
      problem = QStringLiteral("「%1」が大きすぎます").arg(name);
      break;
    }
    c.files.insert(name, bytes);
  }
  // When the loop ended without a problem, any result other than ARCHIVE_EOF means a header could
  // not be read.
  if (problem.isEmpty() && r != ARCHIVE_EOF)
    problem = QStringLiteral("ZIP ファイルとして読めません（%1）").arg(QString::fromUtf8(archive_error_string(a)));
  archive_read_free(a);
  if (!problem.isEmpty()) return refuse(problem);
  // Even a ZIP whose entries all pass is refused unless it holds both the account list and the
  // menu file.
  if (!seen.contains(ledger::kAccountListFile.toLower()) || !seen.contains(ledger::kMenuFile.toLower()))
    return refuse(QStringLiteral("家計簿のバックアップではありません（%1 と %2 が入っていません）")
                      .arg(ledger::kAccountListFile, ledger::kMenuFile));
  c.ok = true;
  return c;
}

// The book's backup files and their bytes; `error` names a file that cannot be read.
QMap<QString, QByteArray> bookContent(const ledger::Book& book, QString* error) {
  QMap<QString, QByteArray> files;
  // The first unreadable file ends the gathering, returning an empty map and its error, or a
  // message naming the file when the error is empty.
  for (const QString& name : bookFiles(book)) {
    const ledger::FileBytes b = ledger::readBytes(book, name);
    if (!b.ok) {
      *error = b.error.isEmpty() ? QStringLiteral("%1 を読めません").arg(name) : b.error;
      return {};
    }
    files.insert(name, b.bytes);
  }
  return files;
}

// Whether two sets of files are the same, names compared without regard to letter case.
bool sameFiles(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b) {
  // Sizes are compared first. Then every name in `a` is looked up lower-cased among b's names, and
  // the bytes must match exactly.
  if (a.size() != b.size()) return false;
  QMap<QString, QByteArray> lowerB;
  for (auto it = b.cbegin(); it != b.cend(); ++it) lowerB.insert(it.key().toLower(), it.value());
  for (auto it = a.cbegin(); it != a.cend(); ++it) {
    const auto found = lowerB.constFind(it.key().toLower());
    if (found == lowerB.cend() || found.value() != it.value()) return false;
  }
  return true;
}

QString failure(const QString& folder, const QString& reason) {
  return QStringLiteral("バックアップを %1 に書けませんでした（%2）").arg(QDir::toNativeSeparators(folder), reason);
}

// Flushes a folder's entries (a name renamed in, names removed) to disk; the reason on failure.
QString flushFolder(const QString& folder) {
  int err = 0;
  // A hook that returns false makes the flush report EIO.
  if (zipWriteHook() && !zipWriteHook()(folder)) {
    err = EIO;
  } else {
    // A folder is flushed by opening it as a read-only directory and calling fsync on that
    // descriptor.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      err = errno;
    } else {
      if (::fsync(fd) != 0) err = errno;
      ::close(fd);
    }
    // Some file systems cannot flush a folder; their entries go to disk with the next flush.
    if (err == EINVAL || err == EBADF) err = 0;
  }
  return err ? QStringLiteral("フォルダーの内容をディスクに書けません: %1").arg(QString::fromLocal8Bit(strerror(err))) : QString();
}

// Writes `bytes` to `path` and flushes them to disk; the reason on failure.
QString writeFileFlushed(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // NewOnly refuses an existing file, which is why writeBackup removes the temporary name first.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return f.errorString();
  // A hook that returns false leaves half the bytes in the file and reports ENOSPC, as a full disk
  // would; the caller then removes the file.
  if (zipWriteHook() && !zipWriteHook()(path)) {
    f.write(bytes.left(bytes.size() / 2));
    f.close();
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
  }
  if (f.write(bytes) != bytes.size() || !f.flush()) {
    const QString why = f.errorString();
    f.close();
    return why;
  }
  // Flushing Qt's buffer only hands the bytes to the system. fsync puts them on disk before the
  // rename makes the backup visible.
  if (::fsync(f.handle()) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    f.close();
    return why;
  }
  f.close();
  return {};
}

QString settingsKey(const ledger::Book& book, const char* what) {
  // The folder goes in as the hex of its UTF-8 bytes, so slashes in the path cannot split the key
  // into QSettings groups. Each book therefore gets its own folder, keep and lastAutomatic keys.
  return QStringLiteral("backup/%1/%2").arg(QString::fromLatin1(book.folder().toUtf8().toHex()), QLatin1String(what));
}

}  // namespace

// This decides both which files go into a backup and, through nameProblem, which entry names a
// restore accepts.
bool isBackupFileName(const QString& name) {
  // The rules file of the import is added here when the import has one.
  return ledger::isDataFileName(name) && name.compare(ledger::kScratchFile, Qt::CaseInsensitive) != 0;
}

QStringList bookFiles(const ledger::Book& book) {
  QStringList names = ledger::listNames(book, isBackupFileName);
  names.sort();
  return names;
}

QList<BackupInfo> listBackups(const QString& folder) {
  QList<BackupInfo> out;
  const QDir dir(folder);
  // Hidden files are included, but the name pattern still keeps the .part files out.
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
    const QRegularExpressionMatch m = backupNamePattern().match(f.fileName());
    if (!m.hasMatch()) continue;
    BackupInfo b;
    b.fileName = f.fileName();
    b.path = f.absoluteFilePath();
    b.made = QDateTime(QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")),
                       QTime::fromString(m.captured(2), QStringLiteral("HHmmss")));
    // A name with no suffix counts as sequence 1, matching writeBackup, which adds -2 for a second
    // backup in the same second.
    b.sequence = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    b.size = f.size();
    QFile file(b.path);
    if (!file.open(QIODevice::ReadOnly)) {
      b.problem = file.errorString();
    } else {
      // Every backup is read and checked whole. One that fails readZipBytes is listed with its
      // problem and no file count.
      const ArchiveContent c = readZipBytes(file.readAll());
      if (c.ok) b.files = int(c.files.size());
      else b.problem = c.problem;
    }
    out.append(b);
  }
  // The order is newest first: by time, then sequence, then name, so first() is the latest backup.
  std::sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) {
    if (a.made != b.made) return a.made > b.made;
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    return a.fileName > b.fileName;
  });
  return out;
}

QString restoreRefusal(const BackupInfo& backup) {
  if (backup.problem.isEmpty()) return {};
  return QStringLiteral("このバックアップは読めないため戻せません（%1）").arg(backup.problem);
}

QStringList prune(const QString& folder, int keep, const QString& spare) {
  QStringList removed;
  QList<BackupInfo> all = listBackups(folder);
  // The spared backup is kept whatever its age, in place of the oldest of the others.
  const QString spared = spare.isEmpty() ? QString() : QFileInfo(spare).absoluteFilePath();
  const auto at = std::find_if(all.cbegin(), all.cend(),
                               [&](const BackupInfo& b) { return QFileInfo(b.path).absoluteFilePath() == spared; });
  const bool hasSpare = at != all.cend();
  // Keep 5 with the spare among 9 backups leaves 8 others. The loop below then starts at 4 and
  // removes the oldest four, keeping four plus the spare. With keep 1 and a spare the start is
  // still 1, so two backups stay.
  if (hasSpare) all.removeAt(at - all.cbegin());
  // The newest of the others always stays (the backup just written).
  for (qsizetype i = std::max(keep - (hasSpare ? 1 : 0), 1); i < all.size(); ++i)
    if (QFile::remove(all[i].path)) removed.append(all[i].fileName);
  // A backup whose removal fails stays in place and is not listed.
  return removed;
}

BackupResult writeBackup(const ledger::Book& book, const QString& folder, int keep, const QDateTime& now,
                         const QString& spare) {
  BackupResult r;
  QString error;
  // The steps run in this order: gather, zip, make the folder, pick a free name, write the
  // temporary file, read it back and compare, rename, flush, prune. A failure before the rename
  // leaves no new file and prunes nothing.
  const QMap<QString, QByteArray> files = bookContent(book, &error);
  if (!error.isEmpty()) {
    r.message = failure(folder, error);
    return r;
  }
  // An empty book is a failure here, whereas backupAfterChange checks for it first and writes
  // nothing.
  if (files.isEmpty()) {
    r.message = failure(folder, QStringLiteral("%1 にデータファイルがありません").arg(book.folder()));
    return r;
  }
  const QByteArray zip = zipOf(files, now, &error);
  if (!error.isEmpty()) {
    r.message = failure(folder, error);
    return r;
  }
  if (!QDir().mkpath(folder)) {
    r.message = failure(folder, QStringLiteral("フォルダーを作れません"));
    return r;
  }
  const QDir dir(folder);
  // The name: the second it was made, with a suffix when that second already has a backup.
  const QString stem = QStringLiteral("quilmo-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = stem + QStringLiteral(".zip");
  // When the plain name exists it becomes …-2.zip, then …-3.zip and so on.
  for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("%1-%2.zip").arg(stem).arg(n);
  const QString temporary = dir.filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
  QFile::remove(temporary);
  if (const QString why = writeFileFlushed(temporary, zip); !why.isEmpty()) {
    QFile::remove(temporary);
    r.message = failure(folder, why);
    return r;
  }
  // Read back what is on disk and hold it against the book's bytes.
  QFile written(temporary);
  // An unreadable temporary file gives empty bytes, which readZipBytes refuses, so the check
  // fails.
  const QByteArray back = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
  written.close();
  const ArchiveContent check = readZipBytes(back);
  // The comparison is against the bytes read from the book before zipping, so a ZIP that lost or
  // changed any file is deleted.
  if (!check.ok || !sameFiles(check.files, files)) {
    QFile::remove(temporary);
    r.message = failure(folder, QStringLiteral("書いた ZIP を読み直すと内容が違います%1")
                                    .arg(check.ok ? QString() : QStringLiteral("：") + check.problem));
    return r;
  }
  if (!QFile::rename(temporary, dir.filePath(name))) {
    QFile::remove(temporary);
    r.message = failure(folder, QStringLiteral("%1 に名前を変えられません").arg(name));
    return r;
  }
  // Until the folder's new entry is on disk, a power cut could take the backup away again.
  if (const QString why = flushFolder(folder); !why.isEmpty()) {
    r.message = failure(folder, why);
    return r;
  }
  r.ok = true;
  r.fileName = name;
  r.path = dir.filePath(name);
  r.files = int(files.size());
  // Pruning runs only once the new backup is on disk, and the number kept includes it.
  r.pruned = prune(folder, keep, spare);
  // The removals too (one that a power cut undid would only leave an old backup in place).
  if (!r.pruned.isEmpty()) flushFolder(folder);
  r.message = QStringLiteral("%1 に %2 ファイルをバックアップしました").arg(name).arg(r.files);
  return r;
}

ArchiveContent readBackup(const QString& zipPath) {
  QFile f(zipPath);
  if (!f.open(QIODevice::ReadOnly)) {
    ArchiveContent c;
    c.problem = QStringLiteral("%1 を開けません（%2）").arg(zipPath, f.errorString());
    return c;
  }
  // The whole file is read into memory and passed to readZipBytes, so its checks apply on every
  // restore path.
  return readZipBytes(f.readAll());
}

RestorePlan planRestore(const ledger::Book& book, const QString& zipPath) {
  RestorePlan plan;
  const ArchiveContent c = readBackup(zipPath);
  if (!c.ok) {
    plan.problem = c.problem;
    return plan;
  }
  QSet<QString> inBackup;
  for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
    inBackup.insert(it.key().toLower());
    const ledger::FileBytes present = ledger::readBytes(book, it.key());
    // A file counts as unchanged only when the book's copy reads back byte for byte the same; a
    // missing or unreadable copy goes on the written list.
    if (present.ok && present.bytes == it.value()) plan.unchanged.append(ledger::resolveName(book, it.key()));
    else plan.written.append(ledger::resolveName(book, it.key()));
  }
  // Book files with no case-insensitive match in the backup are removed by the restore.
  for (const QString& name : bookFiles(book))
    if (!inBackup.contains(name.toLower())) plan.removed.append(name);
  plan.ok = true;
  return plan;
}

QString restoreActionName(const QString& zipFileName) {
  return QStringLiteral("バックアップから戻す（%1）").arg(zipFileName);
}

RestoreResult restore(const ledger::Book& book, const QString& zipPath, const QString& backupFolder, int keep,
                      const QDateTime& now) {
  RestoreResult r;
  const ArchiveContent content = readBackup(zipPath);
  if (!content.ok) {
    r.plan.problem = content.problem;
    r.message = QStringLiteral("%1 から戻せません: %2").arg(QFileInfo(zipPath).fileName(), content.problem);
    return r;
  }
  r.plan = planRestore(book, zipPath);
  if (!r.plan.ok) {
    r.message = QStringLiteral("%1 から戻せません: %2").arg(QFileInfo(zipPath).fileName(), r.plan.problem);
    return r;
  }
  // Read-only is checked after the plan, so a read-only book still reports an unreadable backup
  // first.
  if (ledger::isReadOnly(book)) {
    r.message = ledger::kReadOnlyMessage;
    return r;
  }
  // The present state goes into a backup first; when that cannot be written the restore still
  // goes on, since its undo holds the present state as well.
  if (!bookFiles(book).isEmpty()) r.before = writeBackup(book, backupFolder, keep, now, zipPath);
  {
    // The earlier backup passed zipPath as its spare, so pruning cannot delete the archive being
    // restored. Every change below runs inside one Operation, which is told which files will be
    // written or removed before the first write, and is rolled back on any failure.
    ledger::Operation op(book, restoreActionName(QFileInfo(zipPath).fileName()));
    ledger::willChange(book, r.plan.written + r.plan.removed);
    // Every file in the backup is written, unchanged ones too, and the loop stops once the
    // operation has failed.
    for (auto it = content.files.cbegin(); it != content.files.cend() && !op.failed(); ++it)
      ledger::writeBytes(book, it.key(), it.value());
    QString removeFailed;
    for (const QString& name : r.plan.removed) {
      if (op.failed()) break;
      if (!ledger::removeFile(book, name)) {
        removeFailed = QStringLiteral("%1 を削除できません").arg(name);
        break;
      }
    }
    if (op.failed() || !removeFailed.isEmpty()) {
      r.message = QStringLiteral("%1 から戻せませんでした。帳簿は元のままです（%2）")
                      .arg(QFileInfo(zipPath).fileName(), op.failed() ? op.failure() : removeFailed);
      op.rollback();
      return r;
    }
    // The commit comes only after every write and removal has succeeded.
    op.commit();
  }
  r.ok = true;
  // changed is false when every file already matched and nothing was removed; the restore still
  // counts as done.
  r.changed = !r.plan.written.isEmpty() || !r.plan.removed.isEmpty();
  r.message = r.changed ? QStringLiteral("%1 の時点に戻しました（書き戻し %2、削除 %3 ファイル）。「元に戻す」で戻す前に戻ります")
                              .arg(QFileInfo(zipPath).fileName())
                              .arg(r.plan.written.size())
                              .arg(r.plan.removed.size())
                        : QStringLiteral("帳簿は %1 と同じ内容です。変わったファイルはありません").arg(QFileInfo(zipPath).fileName());
  // A failed backup of the present state does not stop the restore, but its message is added to
  // the result.
  if (!r.before.ok && !r.before.message.isEmpty()) r.message += QLatin1Char('\n') + r.before.message;
  return r;
}

AutomaticResult backupAfterChange(const ledger::Book& book, const QString& folder, int keep, const QDateTime& now,
                                  const QString& lastAutomatic) {
  AutomaticResult r;
  QString error;
  const QMap<QString, QByteArray> present = bookContent(book, &error);
  // An empty book needs no backup, and the result keeps its default kind. An unreadable book skips
  // the comparison, and writeBackup then reports the read error as Failed.
  if (error.isEmpty() && present.isEmpty()) return r;  // nothing to keep
  if (error.isEmpty()) {
    const QList<BackupInfo> existing = listBackups(folder);
    if (!existing.isEmpty()) {
      // Only the newest backup is compared; when it holds the same files, nothing is written.
      const ArchiveContent newest = readBackup(existing.first().path);
      if (newest.ok && sameFiles(newest.files, present)) return r;
    }
  }
  r.backup = writeBackup(book, folder, keep, now);
  if (!r.backup.ok) {
    r.kind = AutomaticResult::Failed;
    return r;
  }
  r.kind = AutomaticResult::Written;
  // The earlier automatic backup of the same day gives way to this one.
  const QRegularExpressionMatch m = backupNamePattern().match(lastAutomatic);
  // The last automatic backup is removed only when it is a backup name from the same day as now
  // and differs from the one just written. superseded is set only when that removal worked.
  if (m.hasMatch() && m.captured(1) == now.toString(QStringLiteral("yyyyMMdd")) && lastAutomatic != r.backup.fileName &&
      QFile::remove(QDir(folder).filePath(lastAutomatic)))
    r.superseded = lastAutomatic;
  return r;
}

QString defaultFolder(const ledger::Book& book) {
  return QDir(QDir::homePath()).filePath(QStringLiteral("quilmo-backups/") + book.name());
}

Settings loadSettings(const ledger::Book& book) {
  QSettings s;
  Settings out;
  out.folder = s.value(settingsKey(book, "folder")).toString();
  if (out.folder.isEmpty()) out.folder = defaultFolder(book);
  // A keep below 1, including a stored value that is not a number (toInt gives 0), falls back to
  // kDefaultKeep.
  out.keep = s.value(settingsKey(book, "keep"), kDefaultKeep).toInt();
  if (out.keep < 1) out.keep = kDefaultKeep;
  out.lastAutomatic = s.value(settingsKey(book, "lastAutomatic")).toString();
  return out;
}

void saveSettings(const ledger::Book& book, const Settings& settings) {
  QSettings s;
  s.setValue(settingsKey(book, "folder"), settings.folder);
  s.setValue(settingsKey(book, "keep"), settings.keep);
  s.setValue(settingsKey(book, "lastAutomatic"), settings.lastAutomatic);
}

// An empty hook turns off the failures in writeFileFlushed and flushFolder.
void setZipWriteHook(ZipWriteHook hook) { zipWriteHook() = std::move(hook); }

}  // namespace backup
