/*
 * Keeps a book's paired phones in a JSON file outside the book, named by a hash of the book's
 * folder. load reads the list once and remembers the file. pair and forget change the list in
 * memory and then have save rewrite the whole file; each undoes its change when saving fails, so
 * the list in memory matches the file.
 */
#include "phone/phones.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

namespace phone {

namespace {

QString randomHex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  // Fills bytes / 4 random 32-bit words, so bytes must be a multiple of 4: 8 bytes give the 16 hex
  // digits of an id, and 32 bytes give the 64 of a secret.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
  return QString::fromLatin1(raw.toHex());
}

}  // namespace

QString PhoneList::fileOf(const ledger::Book& book) {
  const QString folder = QFileInfo(book.folder()).canonicalFilePath();
  // Takes the first 16 hex digits of the SHA-256 of the canonical folder path, so one book reached
  // by different paths maps to one file.
  const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("quilmo/phones/%1.json").arg(QString::fromLatin1(key)));
}

PhoneList PhoneList::load(const ledger::Book& book) {
  PhoneList list;
  list.file_ = fileOf(book);
  QFile f(list.file_);
  // When there is no file yet, the result is an empty list that still knows its file, so a first
  // pair() can create it.
  if (!f.open(QIODevice::ReadOnly)) return list;
  const QJsonArray phones = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("phones")).toArray();
  for (const QJsonValue& v : phones) {
    const QJsonObject o = v.toObject();
    Phone p{o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("name")).toString(),
            o.value(QStringLiteral("secret")).toString().toLatin1()};
    // Entries of any other length are dropped; pair() makes only these sizes.
    if (p.id.size() == 16 && p.secret.size() == 64) list.phones_.append(p);
  }
  return list;
}

QByteArray PhoneList::secretOf(const QString& id) const {
  for (const Phone& p : phones_)
    if (p.id == id) return p.secret;
  return {};
}

Phone PhoneList::pair(const QString& name) {
  Phone p{randomHex(8), name, randomHex(32).toLatin1()};
  phones_.append(p);
  if (!save()) {
    phones_.removeLast();
    return {};
  }
  return p;
}

bool PhoneList::forget(const QString& id) {
  for (qsizetype i = 0; i < phones_.size(); ++i) {
    if (phones_[i].id != id) continue;
    const Phone gone = phones_.takeAt(i);
    if (save()) return true;
    phones_.insert(i, gone);
    return false;
  }
  return false;
}

bool PhoneList::save() const {
  // The folder is the user's alone, so that the file is never readable by others, not even
  // for the moment between its writing and its permissions being set.
  const QString folder = QFileInfo(file_).absolutePath();
  if (!QDir().mkpath(folder)) return false;
  if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) return false;
  QJsonArray phones;
  for (const Phone& p : phones_)
    phones.append(QJsonObject{{QStringLiteral("id"), p.id}, {QStringLiteral("name"), p.name},
                              {QStringLiteral("secret"), QString::fromLatin1(p.secret)}});
  QSaveFile f(file_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QJsonDocument(QJsonObject{{QStringLiteral("phones"), phones}}).toJson());
  return f.commit() && QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace phone
