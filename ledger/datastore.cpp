#include "ledger/datastore.h"
#include "ledger/datastore_internal.h"
#include "ledger/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ledger {

namespace {

QByteArray pathBytes(const Book& book, const QString& name) { return QFile::encodeName(book.filePath(name)); }

bool dirTime(const QString& path, qint64* s, qint64* ns) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  *s = st.st_mtim.tv_sec;
  *ns = st.st_mtim.tv_nsec;
  return true;
}

void refreshIfStale(const Book& book) {
  detail::BookState& bs = book.state();
  detail::NameIndex& idx = bs.index;
  if (bs.folder.isEmpty()) return;
  qint64 s = 0, ns = 0;
  const bool haveTime = dirTime(bs.folder, &s, &ns);
  if (idx.listed && haveTime && s == idx.sec && ns == idx.nsec) return;
  idx.listed = true;
  idx.sec = haveTime ? s : -1;
  idx.nsec = haveTime ? ns : -1;
  idx.byLower.clear();
  // One pass over the folder; every entry that is a file (or a link to one) counts.
  const QByteArray folder = QFile::encodeName(bs.folder);
  DIR* d = ::opendir(folder.constData());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    bool file = e->d_type == DT_REG;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st {};
      file = ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (!file) continue;
    const QString n = QFile::decodeName(e->d_name);
    idx.byLower.insert(n.toLower(), n);
  }
  ::closedir(d);
}

QString lookup(const Book& book, const QString& name) {
  if (book.isNull() || name.isEmpty()) return QString();
  if (QFileInfo::exists(book.filePath(name))) return name;
  refreshIfStale(book);
  return book.state().index.byLower.value(name.toLower(), QString());
}

// After a write or removal of ours: take the change into the listing and its time, so that our
// own writes cause no new listing.
void noteWritten(const Book& book, const QString& actual) {
  ++book.state().changes;
  detail::NameIndex& idx = book.state().index;
  if (!idx.listed) return;
  idx.byLower.insert(actual.toLower(), actual);
  if (!dirTime(book.folder(), &idx.sec, &idx.nsec)) idx.sec = idx.nsec = -1;
}
void noteRemoved(const Book& book, const QString& actual) {
  ++book.state().changes;
  detail::NameIndex& idx = book.state().index;
  if (!idx.listed) return;
  idx.byLower.remove(actual.toLower());
  if (!dirTime(book.folder(), &idx.sec, &idx.nsec)) idx.sec = idx.nsec = -1;
}

QString stripDirs(const QString& name) { return QFileInfo(name).fileName(); }

}  // namespace

void setReadOnly(const Book& book, bool on) { book.state().readOnly = on; }
bool isReadOnly(const Book& book) { return book.state().readOnly; }

QString folderWriteProblem(const Book& book) {
  // Asked of the file system rather than tried with a probe file: creating and removing a file
  // would change the folder's modification time at every start, which a file-sync tool takes for
  // a change of the book. The effective user's rights count, and a read-only mount says EROFS.
  const QByteArray folder = QFile::encodeName(book.folder());
  if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
    return QStringLiteral("このフォルダーに書き込めません（%1）").arg(QString::fromLocal8Bit(std::strerror(errno)));
  }
  return QString();
}

QString toCp932Forms(const QString& text) {
  // Linux input methods give these where Windows' code page has the look-alikes.
  static const char16_t from[] = {0x301C, 0x2212, 0x2016, 0x00A2, 0x00A3, 0x00AC, 0x2014};
  static const char16_t to[] = {0xFF5E, 0xFF0D, 0x2225, 0xFFE0, 0xFFE1, 0xFFE2, 0x2015};
  // The text is read without being copied; a copy is made only when a character is replaced.
  // Kana and kanji (above U+301C) are passed over with one comparison.
  QString out = text;
  const QChar* in = text.constData();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = in[i].unicode();
    if (c < 0xA2 || c > 0x301C) continue;
    for (size_t k = 0; k < sizeof(from) / sizeof(from[0]); ++k)
      if (c == from[k]) out[i] = QChar(to[k]);
  }
  return out;
}

namespace {

// The CP932 converters, opened once per thread: opening one (ICU's converter lookup) costs far
// more than converting a line. A converter that met an error keeps reporting it after
// resetState(), so it is dropped then and the next call opens a fresh one.
thread_local std::optional<QStringEncoder> cp932Encoder;

}  // namespace

bool encodeCp932(const QString& text, QByteArray* out) {
  if (!cp932Encoder) cp932Encoder.emplace("windows-31j", QStringConverter::Flag::Stateless);
  QStringEncoder& enc = *cp932Encoder;
  enc.resetState();
  QByteArray bytes = enc.encode(toCp932Forms(text));
  if (enc.hasError()) {
    cp932Encoder.reset();
    return false;
  }
  if (out) *out = std::move(bytes);
  return true;
}

namespace {

// Decodes bytes that end with a line feed the caller added after the file's own bytes. A
// trailing lead byte without its second byte may be held back by the decoder instead of
// reported: the line feed makes it an error, and comes back as the last character when every
// byte was taken. One decoder serves every file of a thread (opening one costs more than
// decoding a month file).
bool decodeWithLineFeed(QByteArrayView bytesAndLineFeed, QString* out) {
  // Stateless: each call ends its own characters, so nothing carries over to the next file. A
  // decoder that met an error keeps reporting it, and is replaced.
  thread_local std::optional<QStringDecoder> decoder;
  if (!decoder) decoder.emplace("windows-31j", QStringConverter::Flag::Stateless);
  QString text = decoder->decode(bytesAndLineFeed);
  if (decoder->hasError()) {
    decoder.reset();
    return false;
  }
  if (!text.endsWith(QLatin1Char('\n'))) return false;
  text.chop(1);
  if (out) *out = std::move(text);
  return true;
}

}  // namespace

bool decodeCp932(const QByteArray& bytes, QString* out) { return decodeWithLineFeed(bytes + '\n', out); }

QString firstUnencodable(const QString& text) {
  // Most texts are whole: one conversion says so.
  if (encodeCp932(text, nullptr)) return QString();
  for (qsizetype i = 0; i < text.size(); ++i) {
    qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString ch = text.mid(i, len);
    if (!encodeCp932(ch, nullptr)) return ch;
    i += len - 1;
  }
  return QString();
}

QString resolveName(const Book& book, const QString& name) {
  const QString found = lookup(book, name);
  return found.isEmpty() ? name : found;
}

bool fileExists(const Book& book, const QString& name) { return !lookup(book, name).isEmpty(); }

quint64 changeCount(const Book& book) { return book.isNull() ? 0 : book.state().changes; }

void forgetListing(const Book& book) {
  book.state().index.listed = false;
  book.state().index.byLower.clear();
}

FileBytes readBytes(const Book& book, const QString& name) {
  FileBytes result;
  // Most names are asked for as they stand on disk: open the name directly and consult the
  // listing (any letter case) only when there is no such file.
  QString actual = name;
  if (book.isNull()) {
    result.error = QStringLiteral("%1 がありません").arg(name);
    return result;
  }
  int fd = ::open(pathBytes(book, name).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    actual = lookup(book, name);
    if (actual.isEmpty()) {
      result.error = QStringLiteral("%1 がありません").arg(name);
      return result;
    }
    fd = ::open(pathBytes(book, actual).constData(), O_RDONLY | O_CLOEXEC);
  }
  result.exists = true;
  auto failed = [&](int err) {
    if (fd >= 0) ::close(fd);
    result.bytes.clear();
    result.error = QStringLiteral("%1 を読めません（%2）").arg(actual, QString::fromLocal8Bit(std::strerror(err)));
    return result;
  };
  if (fd < 0) return failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (S_ISDIR(st.st_mode)) return failed(EISDIR);
  result.bytes.resize(qsizetype(st.st_size) + 1);
  qsizetype done = 0;
  for (;;) {
    if (done == result.bytes.size()) result.bytes.resize(done * 2 + 4096);
    const ssize_t got = ::read(fd, result.bytes.data() + done, size_t(result.bytes.size() - done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (got == 0) break;
    done += got;
  }
  ::close(fd);
  result.bytes.resize(done);
  result.ok = true;
  return result;
}

FileText readText(const Book& book, const QString& name) {
  FileText result;
  FileBytes fb = readBytes(book, name);
  result.exists = fb.exists;
  result.error = fb.error;
  if (!fb.ok) return result;
  // Decoded straight from the bytes as read: the line feed the decoding needs goes into the room
  // the read left after them, so the bytes are not copied.
  fb.bytes.append('\n');
  if (!decodeWithLineFeed(fb.bytes, &result.text)) {
    result.text.clear();
    result.error = QStringLiteral("%1 にShift-JIS(CP932)でない文字があります").arg(resolveName(book, name));
    return result;
  }
  result.ok = true;
  return result;
}

QStringList splitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines.append(text.mid(start, i - start));
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      start = i + 1;
    }
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

FileLines readLines(const Book& book, const QString& name) {
  FileLines result;
  FileText ft = readText(book, name);
  result.exists = ft.exists;
  result.ok = ft.ok;
  result.error = ft.error;
  if (ft.ok) result.lines = splitLines(ft.text);
  return result;
}

std::optional<QStringList> readOptionalLines(const Book& book, const QString& name, QString* problem) {
  FileLines f = readLines(book, name);
  if (!f.exists) return QStringList();
  if (!f.ok) {
    if (problem) *problem = f.error.isEmpty() ? QStringLiteral("%1 を読めません").arg(name) : f.error;
    return std::nullopt;
  }
  return std::move(f.lines);
}

namespace {

FaultHook& faultHook() {
  static FaultHook hook;
  return hook;
}

}  // namespace

bool detail::stepAllowed(WriteStep step, const QString& name) {
  const FaultHook& hook = faultHook();
  return !hook || hook(step, name);
}

QString detail::reasonText(int err) {
  QString jp;
  switch (err) {
    case ENOSPC: jp = QStringLiteral("ディスクの空きがありません"); break;
    case EDQUOT: jp = QStringLiteral("ディスクの使用量の上限を超えました"); break;
    case EACCES:
    case EPERM: jp = QStringLiteral("書き込みが許可されていません"); break;
    case EROFS: jp = QStringLiteral("読み取り専用の場所です"); break;
    case EISDIR: jp = QStringLiteral("同じ名前のフォルダーがあります"); break;
    case EIO: jp = QStringLiteral("ディスクの読み書きに失敗しました"); break;
    case ENOENT:
    case ENOTDIR: jp = QStringLiteral("そのフォルダーがありません"); break;
    case ENAMETOOLONG: jp = QStringLiteral("名前が長すぎます"); break;
    default: jp = QStringLiteral("書き込みに失敗しました"); break;
  }
  return QStringLiteral("%1: %2").arg(jp, QString::fromLocal8Bit(std::strerror(err)));
}

namespace {
using detail::reasonText;
using detail::stepAllowed;

QString writeFailure(const QString& name, int err) {
  return QStringLiteral("%1 に書き込めませんでした（%2）").arg(name, reasonText(err));
}

// A temporary name beside the file, hidden, recognisable as this store's own.
QString temporaryNameFor(const QString& actual) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString suffix;
  for (int i = 0; i < 6; ++i) suffix.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]));
  // A path with folders gets its temporary file in the same folder, so that the rename stays on
  // one file system.
  const qsizetype slash = actual.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0)
    return QStringLiteral("%1.%2.quilmo-%3").arg(actual.left(slash + 1), actual.mid(slash + 1), suffix);
  return QStringLiteral(".%1.quilmo-%2").arg(actual, suffix);
}

// Puts `bytes` in place as the file at the path `actual` (`label` is its name as the fault hook
// sees it): written to a temporary file beside it, flushed to disk, then renamed over the old
// file. Any failure leaves the old file as it was and removes
// the temporary file. Returns the errno of the failure, or 0.
int replaceFile(const QString& actual, const QString& label, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(actual);
  mode_t mode = 0666;
  struct stat st {};
  if (::stat(target.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    mode = st.st_mode & 07777;
  }
  QByteArray temp;
  int fd = -1;
  if (!stepAllowed(WriteStep::Create, label)) return ENOSPC;
  for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
    temp = QFile::encodeName(temporaryNameFor(actual));
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    // A temporary file that cannot be removed now is removed at the next start.
    if (stepAllowed(WriteStep::Remove, label)) ::unlink(temp.constData());
    return err;
  };

  const bool writeAllowed = stepAllowed(WriteStep::Write, label);
  // A refused write stops half-way, as a full disk does.
  const qsizetype toWrite = writeAllowed ? bytes.size() : bytes.size() / 2;
  qsizetype done = 0;
  while (done < toWrite) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(toWrite - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += n;
  }
  if (!writeAllowed) return fail(ENOSPC);
  if (!stepAllowed(WriteStep::Flush, label)) return fail(ENOSPC);
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (!stepAllowed(WriteStep::Rename, label)) return fail(ENOSPC);
  if (::rename(temp.constData(), target.constData()) != 0) return fail(errno);
  return 0;
}

QString unencodableMessage(const QString& name, const QString& text) {
  return QStringLiteral("%1 に書けない文字「%2」があります（Shift-JISにない文字）").arg(name, firstUnencodable(text));
}

}  // namespace

void setFaultHook(FaultHook hook) { faultHook() = std::move(hook); }

QString detail::existingName(const Book& book, const QString& name) { return lookup(book, name); }

int detail::replaceRaw(const Book& book, const QString& actual, const QByteArray& bytes) {
  if (book.isNull()) return ENOENT;
  const int err = replaceFile(book.filePath(actual), actual, bytes);
  if (!err) noteWritten(book, actual);
  return err;
}

int detail::removeRaw(const Book& book, const QString& actual) {
  if (book.isNull()) return ENOENT;
  if (!stepAllowed(WriteStep::Remove, actual)) return EIO;
  if (::unlink(pathBytes(book, actual).constData()) != 0 && errno != ENOENT) return errno;
  noteRemoved(book, actual);
  return 0;
}

namespace {

// Why a change of the book may not be made at all: no book, read-only mode, or (where
// operations are required) no operation running. Empty when it may.
QString changeRefused(const Book& book, const QString& name) {
  if (book.isNull()) return QStringLiteral("%1 を変更できません（帳簿が開かれていません）").arg(name);
  if (isReadOnly(book)) return kReadOnlyMessage;
  if (book.state().active.depth == 0 && operationsRequired()) {
    qWarning("%s", qPrintable(kNoOperationMessage.arg(name)));
    return kNoOperationMessage.arg(name);
  }
  return QString();
}

}  // namespace

WriteResult writeBytes(const Book& book, const QString& name, const QByteArray& bytes) {
  const QString actual = resolveName(book, stripDirs(name));
  if (const QString refused = changeRefused(book, actual); !refused.isEmpty()) return WriteResult{false, refused};
  bool unchanged = false;
  const QString refused = detail::journalBeforeChange(book, actual, true, bytes, &unchanged);
  if (!refused.isEmpty()) return WriteResult{false, refused};
  // A write that would leave the file's bytes as they are is skipped: no temporary file, no
  // flush, no new modification time. Inside an operation the journal has compared them already.
  if (!unchanged && !operationRunning(book)) {
    const FileBytes present = readBytes(book, actual);
    unchanged = present.ok && present.bytes == bytes;
  }
  if (unchanged) return WriteResult{};
  if (const int err = replaceFile(book.filePath(actual), actual, bytes)) {
    const QString error = writeFailure(actual, err);
    detail::journalChangeFailed(book, error);
    return WriteResult{false, error};
  }
  noteWritten(book, actual);
  detail::journalAfterChange(book, actual, true, bytes);
  return WriteResult{};
}

WriteResult writeText(const Book& book, const QString& name, const QString& text) {
  if (isReadOnly(book)) return WriteResult{false, kReadOnlyMessage};
  QByteArray bytes;
  if (!encodeCp932(text, &bytes)) return WriteResult{false, unencodableMessage(stripDirs(name), text)};
  return writeBytes(book, name, bytes);
}

WriteResult writeLines(const Book& book, const QString& name, const QStringList& lines) {
  QString text;
  for (const QString& line : lines) {
    text += line;
    text += QStringLiteral("\r\n");
  }
  return writeText(book, name, text);
}

QByteArray withLineEnd(const QByteArray& existing) {
  if (existing.isEmpty() || existing.endsWith('\n') || existing.endsWith('\r')) return existing;
  return existing + QByteArrayLiteral("\r\n");
}

WriteResult appendLines(const Book& book, const QString& name, const QStringList& lines) {
  if (isReadOnly(book)) return WriteResult{false, kReadOnlyMessage};
  QByteArray existing;
  const QString actual = lookup(book, stripDirs(name));
  if (!actual.isEmpty()) {
    QFile f(book.filePath(actual));
    if (!f.open(QIODevice::ReadOnly)) {
      return WriteResult{false, QStringLiteral("%1 を読めません（%2）").arg(actual, f.errorString())};
    }
    existing = f.readAll();
  }
  QString added;
  for (const QString& line : lines) added += line + QStringLiteral("\r\n");
  QByteArray addedBytes;
  if (!encodeCp932(added, &addedBytes)) return WriteResult{false, unencodableMessage(stripDirs(name), added)};
  // A last line without its line end would be glued to the first new line.
  return writeBytes(book, actual.isEmpty() ? stripDirs(name) : actual, withLineEnd(existing) + addedBytes);
}

QStringList removeLeftoverTemporaries(const Book& book) {
  QStringList removed;
  if (book.isNull() || isReadOnly(book)) return removed;
  static const QRegularExpression own(QStringLiteral("^\\..+\\.quilmo-[A-Za-z0-9]{6}$"));
  // Earlier versions left NAME.XXXXXX beside a data file. Six lower-case letters or six digits
  // look like a name a user chose ("Z00.backup"), so those stay.
  static const QRegularExpression earlier(
      QStringLiteral("^(G\\d{6}\\.d20|Z\\d\\d|口座名\\.dat|menuna\\.dat|yosan\\.d20|shohizei\\.txt|ikaktu\\.txt|"
                     "全合計\\.dat|file\\.tmp)\\.([A-Za-z0-9]{6})$"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression userLike(QStringLiteral("^([a-z]{6}|[0-9]{6})$"));
  // A fresh look at the folder (another program may have changed it since this process last
  // listed it), and the listing kept: the start-up's lookups that follow need no second one.
  forgetListing(book);
  const QStringList names = listNames(book, [](const QString& n) {
    // Both kinds end in six letters or digits after "." or "-": most names of a book (month
    // files such as "G002405.d20") are passed over without a pattern match.
    const qsizetype at = n.size() - 7;
    if (at < 1 || (n[at] != QLatin1Char('.') && n[at] != QLatin1Char('-'))) return false;
    if (own.match(n).hasMatch()) return true;
    const auto m = earlier.match(n);
    return m.hasMatch() && !userLike.match(m.captured(2)).hasMatch();
  });
  for (const QString& n : names) {
    if (stepAllowed(WriteStep::Remove, n) && QFile::remove(book.filePath(n))) {
      removed.append(n);
      noteRemoved(book, n);
    }
  }
  return removed;
}

bool removeFile(const Book& book, const QString& name) {
  if (book.isNull() || isReadOnly(book)) return false;
  const QString actual = lookup(book, name);
  if (actual.isEmpty()) return true;
  if (!changeRefused(book, actual).isEmpty()) return false;
  bool unchanged = false;
  if (!detail::journalBeforeChange(book, actual, false, QByteArray(), &unchanged).isEmpty()) return false;
  if (unchanged) return true;
  const bool ok = stepAllowed(WriteStep::Remove, actual) && QFile::remove(book.filePath(actual));
  if (!ok) {
    detail::journalChangeFailed(book, QStringLiteral("%1 を削除できませんでした").arg(actual));
    return false;
  }
  noteRemoved(book, actual);
  detail::journalAfterChange(book, actual, false, QByteArray());
  return true;
}

bool isDataFileName(const QString& name) {
  static const QRegularExpression data(
      QStringLiteral("^(G\\d{6}\\.d20|Z\\d\\d|口座名\\.dat|menuna\\.dat|yosan\\.d20|shohizei\\.txt|ikaktu\\.txt|"
                     "全合計\\.dat|file\\.tmp|quilmo15\\.hlp|取込規則\\.dat|明細残高\\.dat|取込様式\\.dat)$"),
      QRegularExpression::CaseInsensitiveOption);
  return data.match(name).hasMatch();
}

WriteResult writeFileAt(const Book& book, const QString& path, const QByteArray& bytes) {
  if (path.trimmed().isEmpty()) return WriteResult{false, QStringLiteral("ファイル名が空です")};
  // A relative path is taken from the book's folder.
  const QFileInfo info(QDir(book.folder()).filePath(path));
  if (info.fileName().isEmpty())
    return WriteResult{false, QStringLiteral("%1 に書き込めませんでした（ファイル名がありません）").arg(path)};
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  const bool inDataFolder = !folder.isEmpty() && folder == QDir(book.folder()).canonicalPath();
  if (inDataFolder) {
    if (isDataFileName(info.fileName()))
      return WriteResult{false, QStringLiteral("%1 は家計簿のデータファイルの名前です。別の名前にしてください").arg(path)};
    if (isReadOnly(book)) return WriteResult{false, kReadOnlyMessage};
    // A bare name in the data folder: matched without regard to letter case, kept up to date in
    // the listing. It is not part of the book, so it is not journaled.
    const QString actual = resolveName(book, info.fileName());
    if (const int err = replaceFile(book.filePath(actual), actual, bytes)) return WriteResult{false, writeFailure(actual, err)};
    noteWritten(book, actual);
    return WriteResult{};
  }
  const QString target = info.absoluteFilePath();
  if (const int err = replaceFile(target, info.fileName(), bytes)) return WriteResult{false, writeFailure(path, err)};
  return WriteResult{};
}

QStringList listNames(const Book& book, const std::function<bool(const QString&)>& accept) {
  QStringList out;
  if (book.isNull()) return out;
  refreshIfStale(book);
  const detail::NameIndex& idx = book.state().index;
  for (auto it = idx.byLower.cbegin(); it != idx.byLower.cend(); ++it)
    if (accept(it.value())) out.append(it.value());
  return out;
}

}  // namespace ledger
