#include "ledger/datastore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <sys/stat.h>

namespace ledger {
namespace {

// Lower-case name -> actual name of the files in the working directory. The listing is kept
// until the directory's modification time changes, so that looking up hundreds of month files
// lists the directory once. Writes through this unit keep it up to date themselves.
struct NameIndex {
  QString dir;
  qint64 sec = -1;
  qint64 nsec = -1;
  QHash<QString, QString> byLower;

  static bool dirTime(const QString& path, qint64* s, qint64* ns) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    *s = st.st_mtim.tv_sec;
    *ns = st.st_mtim.tv_nsec;
    return true;
  }

  void refreshIfStale() {
    const QString cwd = QDir::currentPath();
    qint64 s = 0, ns = 0;
    const bool haveTime = dirTime(cwd, &s, &ns);
    if (cwd == dir && haveTime && s == sec && ns == nsec) return;
    dir = cwd;
    sec = haveTime ? s : -1;
    nsec = haveTime ? ns : -1;
    byLower.clear();
    const QStringList names = QDir(cwd).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : names) byLower.insert(n.toLower(), n);
  }

  QString lookup(const QString& name) {
    if (QFileInfo::exists(name)) return name;
    refreshIfStale();
    return byLower.value(name.toLower(), QString());
  }

  // After a write or removal of ours: take the change into the listing and its time.
  // The listing stays valid: take the new time so that our own writes cause no new listing.
  void noteWritten(const QString& actual) {
    if (dir != QDir::currentPath()) return;
    byLower.insert(actual.toLower(), actual);
    if (!dirTime(dir, &sec, &nsec)) sec = nsec = -1;
  }
  void noteRemoved(const QString& actual) {
    if (dir != QDir::currentPath()) return;
    byLower.remove(actual.toLower());
    if (!dirTime(dir, &sec, &nsec)) sec = nsec = -1;
  }
};

NameIndex& index() {
  static NameIndex idx;
  return idx;
}

QString stripDirs(const QString& name) { return QFileInfo(name).fileName(); }

bool& readOnlyFlag() {
  static bool on = false;
  return on;
}

}  // namespace

void setReadOnly(bool on) { readOnlyFlag() = on; }
bool isReadOnly() { return readOnlyFlag(); }

QString folderWriteProblem() {
  QFile probe(QStringLiteral(".quilmo-write-probe"));
  if (!probe.open(QIODevice::WriteOnly)) {
    return QStringLiteral("このフォルダーに書き込めません（%1）").arg(probe.errorString());
  }
  probe.close();
  probe.remove();
  return QString();
}

bool encodeCp932(const QString& text, QByteArray* out) {
  QStringEncoder enc("windows-31j", QStringConverter::Flag::Stateless);
  QByteArray bytes = enc.encode(text);
  if (enc.hasError()) return false;
  if (out) *out = std::move(bytes);
  return true;
}

bool decodeCp932(const QByteArray& bytes, QString* out) {
  QStringDecoder dec("windows-31j", QStringConverter::Flag::Stateless);
  QString text = dec.decode(bytes);
  if (dec.hasError()) return false;
  // A trailing lead byte without its second byte is held back by the decoder, not reported:
  // check that decoding gave back every byte.
  QByteArray again;
  if (!encodeCp932(text, &again) || again.size() != bytes.size()) return false;
  if (out) *out = std::move(text);
  return true;
}

QString firstUnencodable(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString ch = text.mid(i, len);
    if (!encodeCp932(ch, nullptr)) return ch;
    i += len - 1;
  }
  return QString();
}

QString resolveName(const QString& name) {
  const QString found = index().lookup(name);
  return found.isEmpty() ? name : found;
}

bool fileExists(const QString& name) { return !index().lookup(name).isEmpty(); }

FileText readText(const QString& name) {
  FileText result;
  const QString actual = index().lookup(name);
  if (actual.isEmpty()) {
    result.error = QStringLiteral("%1 がありません").arg(name);
    return result;
  }
  result.exists = true;
  QFile f(actual);
  if (!f.open(QIODevice::ReadOnly)) {
    result.error = QStringLiteral("%1 を読めません（%2）").arg(actual, f.errorString());
    return result;
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    result.error = QStringLiteral("%1 を読めません（%2）").arg(actual, f.errorString());
    return result;
  }
  if (!decodeCp932(bytes, &result.text)) {
    result.text.clear();
    result.error = QStringLiteral("%1 にShift-JIS(CP932)でない文字があります").arg(actual);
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

FileLines readLines(const QString& name) {
  FileLines result;
  FileText ft = readText(name);
  result.exists = ft.exists;
  result.ok = ft.ok;
  result.error = ft.error;
  if (ft.ok) result.lines = splitLines(ft.text);
  return result;
}

WriteResult writeText(const QString& name, const QString& text) {
  WriteResult result;
  if (isReadOnly()) return WriteResult{false, kReadOnlyMessage};
  const QString bare = stripDirs(name);
  QByteArray bytes;
  if (!encodeCp932(text, &bytes)) {
    result.ok = false;
    result.error = QStringLiteral("%1 に書けない文字「%2」があります（Shift-JISにない文字）")
                       .arg(bare, firstUnencodable(text));
    return result;
  }
  const QString actual = resolveName(bare);
  QSaveFile f(actual);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    result.ok = false;
    result.error = QStringLiteral("%1 に書き込めませんでした（%2）").arg(actual, f.errorString());
    f.cancelWriting();
    return result;
  }
  index().noteWritten(actual);
  return result;
}

WriteResult writeLines(const QString& name, const QStringList& lines) {
  QString text;
  for (const QString& line : lines) {
    text += line;
    text += QStringLiteral("\r\n");
  }
  return writeText(name, text);
}

WriteResult appendLines(const QString& name, const QStringList& lines) {
  if (isReadOnly()) return WriteResult{false, kReadOnlyMessage};
  QByteArray existing;
  const QString actual = index().lookup(name);
  if (!actual.isEmpty()) {
    QFile f(actual);
    if (!f.open(QIODevice::ReadOnly)) {
      return WriteResult{false, QStringLiteral("%1 を読めません（%2）").arg(actual, f.errorString())};
    }
    existing = f.readAll();
  }
  QString added;
  for (const QString& line : lines) added += line + QStringLiteral("\r\n");
  QByteArray addedBytes;
  if (!encodeCp932(added, &addedBytes)) {
    return WriteResult{false, QStringLiteral("%1 に書けない文字「%2」があります（Shift-JISにない文字）")
                                  .arg(stripDirs(name), firstUnencodable(added))};
  }
  const QString target = actual.isEmpty() ? stripDirs(name) : actual;
  QSaveFile f(target);
  const QByteArray all = existing + addedBytes;
  if (!f.open(QIODevice::WriteOnly) || f.write(all) != all.size() || !f.commit()) {
    WriteResult r{false, QStringLiteral("%1 に書き込めませんでした（%2）").arg(target, f.errorString())};
    f.cancelWriting();
    return r;
  }
  index().noteWritten(target);
  return WriteResult{};
}

bool removeFile(const QString& name) {
  if (isReadOnly()) return false;
  const QString actual = index().lookup(name);
  if (actual.isEmpty()) return true;
  const bool ok = QFile::remove(actual);
  if (ok) index().noteRemoved(actual);
  return ok;
}

QStringList listNames(const std::function<bool(const QString&)>& accept) {
  index().refreshIfStale();
  QStringList out;
  for (auto it = index().byLower.cbegin(); it != index().byLower.cend(); ++it)
    if (accept(it.value())) out.append(it.value());
  return out;
}

}  // namespace ledger
