#pragma once
// Problems met during an operation on the data files, gathered to be shown to the user.
#include <QString>
#include <QStringList>

namespace ledger {

struct Problems {
  QStringList messages;
  void add(const QString& message) {
    if (!message.isEmpty() && !messages.contains(message)) messages.append(message);
  }
  bool empty() const { return messages.isEmpty(); }
  QString text() const { return messages.join(QLatin1Char('\n')); }
};

}  // namespace ledger
