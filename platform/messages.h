#pragma once
// Message boxes, the beep, text written onto a window's background, and ending the program.
// Each goes through a replaceable handler, so that tests run windows without blocking dialogs.
#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Shows a message box with an OK button; with `withBeep` the beep sounds first.
void message(QWidget* parent, const QString& text, bool withBeep = false);

// In read-only mode (a data folder the program cannot write) shows the one message that says
// so, with the beep, and returns true: the caller then writes nothing. Returns false otherwise.
bool refuseWhileReadOnly(QWidget* parent);

// Sounds the beep.
void beep();

// Writes a line of text onto the window's background (a caption drawn on the window itself).
void writeOnBackground(QWidget* window, const QString& text);
// The text last written onto the window's background ("" when none).
QString backgroundText(QWidget* window);

// Ends the program after the user has acknowledged the message.
void endProgram(QWidget* parent, const QString& text);

// Test hooks: what a message box, a beep and the end of the program do instead.
struct Hooks {
  std::function<void(QWidget*, const QString&, bool)> message;
  std::function<void()> beep;
  std::function<void(QWidget*, const QString&)> endProgram;
};
void setHooks(Hooks hooks);
void clearHooks();

}  // namespace platform
