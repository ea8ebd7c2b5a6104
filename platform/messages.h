#pragma once
// Message boxes, the beep, text written onto a window's background, and ending the program.
// Each goes through a replaceable handler, so that tests run windows without blocking dialogs.
#include <QString>
#include <functional>

#include "ledger/book.h"

class QWidget;

namespace platform {

// Shows a message box with an OK button; with `withBeep` the beep sounds first.
void message(QWidget* parent, const QString& text, bool withBeep = false);

// In read-only mode (a data folder the program cannot write) shows the one message that says
// so, with the beep, and returns true: the caller then writes nothing. Returns false otherwise.
bool refuseWhileReadOnly(const ledger::Book& book, QWidget* parent);

// Asks a yes-or-no question (the answer "いいえ" is the default); true for yes.
bool ask(QWidget* parent, const QString& text);

// Sounds the beep.
void beep();

// Writes a line of text onto the window's background (a caption drawn on the window itself).
void writeOnBackground(QWidget* window, const QString& text);
// The text last written onto the window's background ("" when none).
QString backgroundText(QWidget* window);

// Ends the program after the user has acknowledged the message.
void endProgram(QWidget* parent, const QString& text);

// Asks the user for a folder (the system's folder dialog), starting in `start`; empty when the
// user cancels.
QString chooseFolder(QWidget* parent, const QString& caption, const QString& start);

// Test hooks: what a message box, a beep, the end of the program and the folder dialog do
// instead.
struct Hooks {
  std::function<void(QWidget*, const QString&, bool)> message;
  std::function<void()> beep;
  std::function<void(QWidget*, const QString&)> endProgram;
  std::function<QString(QWidget*, const QString&)> chooseFolder;
  std::function<bool(QWidget*, const QString&)> ask;
};
void setHooks(Hooks hooks);
void clearHooks();

}  // namespace platform
