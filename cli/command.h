#pragma once
// The commands of quilmo-cli. Each one lives in cli/commands/: its help text, the options it
// takes, and what it does with the book; cli/app.cpp reads the command line and picks one.
#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <optional>

#include "cli/app.h"
#include "ledger/book.h"
#include "ledger/journal.h"

namespace cli {

struct Command {
  // The word that names the command on the command line.
  QString name;
  // What `quilmo-cli NAME --help` prints (UTF-8).
  const char* help;
  // The options the command takes besides -d and -h. One-letter names are written with one dash,
  // longer ones with two; an option with a value name takes a value.
  QList<QCommandLineOption> options;
  // Runs the command on the book with the options the parser read. Returns the exit code.
  int (*run)(const ledger::Book& book, const QCommandLineParser& options, Output& output);
  // Whether one more word may follow the command word (search's text, restore's ZIP file, import's
  // statement file); the command finds it as the second of the parser's positional arguments.
  bool takesWord = false;
};

const Command& reportCommand();
const Command& checkCommand();
const Command& exportCommand();
const Command& addCommand();
const Command& searchCommand();
const Command& balancesCommand();
const Command& backupCommand();
const Command& backupsCommand();
const Command& restoreCommand();
const Command& importCommand();
const Command& recurringCommand();
const Command& serveCommand();
const Command& undoCommand();
const Command& redoCommand();
const Command& reconcileCommand();

// Appends a line of text, UTF-8.
void say(QByteArray& to, const QString& text);

// What a command that must not write says of an action that a crash cut short.
QString interruptedText(const ledger::InterruptedAction& a);

// The one word after the command word (restore's ZIP file, import's statement file); empty when
// there is not exactly one (empty words the shell passed are not counted).
std::optional<QString> wordAfterCommand(const QCommandLineParser& p);

// The reading commands leave such an action alone, since they must not write, but warn that the
// book may be half changed.
void warnInterrupted(const ledger::Book& book, Output& o);

// How a command that may write begins: one that only reads this time makes the book read-only and
// warns of an action a crash cut short; one that writes takes such an action back first, as the
// window does, and says so.
void beginOn(const ledger::Book& book, Output& o, bool writes);

}  // namespace cli
