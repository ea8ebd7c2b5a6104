#pragma once
// The phones paired with a book, each with its own secret for signing requests.
//
// They are kept in the user's own settings folder (~/.config/quilmo/phones/), not in the book:
// a book may live in a synced folder, and its secrets must not travel with it. The file is the
// user's alone (mode 0600). The secret has to be kept as it is (the server checks each request's
// signature with it); forgetting a phone removes it, and its signatures stop counting at once.
#include <QByteArray>
#include <QList>
#include <QString>

#include "ledger/book.h"

namespace phone {

struct Phone {
  QString id;          // 16 hex digits, sent with each request
  QString name;        // for the user ("スマホ 1")
  QByteArray secret;   // 64 hex digits
};

class PhoneList {
 public:
  // The phones paired with this book, as saved.
  static PhoneList load(const ledger::Book& book);

  const QList<Phone>& phones() const { return phones_; }
  QByteArray secretOf(const QString& id) const;
  // Pairs a new phone (a fresh id and secret) and saves the list; empty id when it cannot be saved.
  Phone pair(const QString& name);
  // Forgets a phone and saves the list; whether it was there and the list was saved.
  bool forget(const QString& id);

  // Where the list of this book is kept.
  static QString fileOf(const ledger::Book& book);

 private:
  bool save() const;
  QString file_;
  QList<Phone> phones_;
};

}  // namespace phone
