/*
 * Keeps one shared state per clean absolute folder in a process-wide table of weak pointers, so
 * every Book value naming that folder reaches the same state while any is alive. A null book reads
 * through a static state of its own. Also caches whether writes must belong to an operation, read
 * from the environment unless set first.
 */
#include "ledger/book.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "ledger/datastore_internal.h"

namespace ledger {

namespace {

QHash<QString, std::weak_ptr<detail::BookState>>& openBooks() {
  static QHash<QString, std::weak_ptr<detail::BookState>> books;
  return books;
}

int& operationsRequiredFlag() {
  static int flag = -1;  // -1: not yet read from the environment
  return flag;
}

}  // namespace

Book Book::at(const QString& folder) {
  // Cleaning makes "a/../b" and "b" key the same entry.
  const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
  auto& books = openBooks();
  Book b;
  // A weak pointer lets the state go with its last Book; a later at() then starts a fresh one.
  if (auto existing = books.value(clean).lock()) {
    b.d_ = existing;
    return b;
  }
  b.d_ = std::make_shared<detail::BookState>();
  b.d_->folder = clean;
  books.insert(clean, b.d_);
  return b;
}

QString Book::folder() const { return d_ ? d_->folder : QString(); }

QString Book::name() const { return d_ ? QFileInfo(d_->folder).fileName() : QString(); }

QString Book::filePath(const QString& fileName) const {
  if (!d_) return QString();
  // At the root this avoids a doubled slash.
  return d_->folder == QStringLiteral("/") ? QStringLiteral("/") + fileName : d_->folder + QLatin1Char('/') + fileName;
}

detail::BookState& Book::state() const {
  // A null book has a state of its own that names no folder: its reads find nothing.
  static detail::BookState none;
  return d_ ? *d_ : none;
}

bool operationsRequired() {
  int& flag = operationsRequiredFlag();
  // Read only on the first call; if setOperationsRequired runs first, the environment is never
  // read.
  if (flag < 0) flag = qEnvironmentVariableIntValue("QUILMO_REQUIRE_OPERATION") != 0 ? 1 : 0;
  return flag == 1;
}

void setOperationsRequired(bool on) { operationsRequiredFlag() = on ? 1 : 0; }

}  // namespace ledger
