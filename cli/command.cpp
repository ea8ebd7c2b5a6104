/*
 * Helpers the commands share: appending UTF-8 lines to an output buffer, wording an action a crash
 * cut short, picking the one word after the command, and how a run begins on the book. A reading
 * run turns the book read-only and only warns, while a writing run takes such an action back
 * first.
 */
#include "cli/command.h"

#include "ledger/datastore.h"

namespace cli {

void say(QByteArray& to, const QString& text) { to += (text + QLatin1Char('\n')).toUtf8(); }

QString interruptedText(const ledger::InterruptedAction& a) {
  return QStringLiteral("「%1」が途中で終わっています。quilmo を起動するか quilmo-cli check --repair を実行すると、"
                        "この操作の前の状態に戻ります。")
      .arg(a.action);
}

std::optional<QString> wordAfterCommand(const QCommandLineParser& p) {
  QStringList words = p.positionalArguments();
  // Example: the arguments {"restore", "", "a.zip"} become {"restore", "a.zip"}, so "a.zip" is
  // returned.
  words.removeAll(QString());
  // The words are the command and the one after it.
  if (words.size() != 2) return std::nullopt;
  return words.constLast();
}

void warnInterrupted(const ledger::Book& book, Output& o) {
  for (const ledger::InterruptedAction& a : ledger::interruptedActions(book)) say(o.err, interruptedText(a));
}

void beginOn(const ledger::Book& book, Output& o, bool writes) {
  if (!writes) {
    ledger::setReadOnly(book, true);
    warnInterrupted(book, o);
  } else if (const QString recovered = ledger::recoverInterrupted(book).message; !recovered.isEmpty()) {
    say(o.err, recovered);
  }
}

}  // namespace cli
