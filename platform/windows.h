#pragma once
// What the program's windows share about each other: which windows are the program's own, when a
// window comes back from another of them, where a new window goes, and bringing an open one back.
#include <QWidget>

namespace platform {

// Marks a window as one of the program's own windows (the main window and the windows it opens
// for the book): coming back from it counts as a return (the lists are read again); coming back
// from help, a message box or another application does not.
void markProgramWindow(QWidget* w);

// Tracks a window's activations: the first one, and every return from another window of the
// program, are the moments the window reads its lists again.
class ReturnTracker {
 public:
  // Call on every ActivationChange of `self`; true when the window should read its lists again.
  bool activationChanged(const QWidget* self);
  // The window read its lists (also when it did so on being shown, without an activation).
  void markActivated() { activatedOnce_ = true; }
  bool activatedOnce() const { return activatedOnce_; }
  // The window read its lists just now on its own, before an activation that is about to come:
  // that activation is then no return that reads them again.
  void settle() {
    activatedOnce_ = true;
    leftForProgramWindow_ = false;
  }

 private:
  bool activatedOnce_ = false;
  bool leftForProgramWindow_ = false;
};

// Moves `w` beside `anchor`: to its right, or to its left where the screen has no room on the
// right, or else as far right as the screen allows, a little lower; always on the screen.
void placeBeside(QWidget* w, const QWidget* anchor);

// Brings `w` to the front at another program's request: a minimised window is restored (a
// maximised one stays maximised), raised and activated. A desktop that keeps programs from taking
// the focus on their own may refuse the activation; the window then at least asks for the user's
// attention (QApplication::alert: the task bar entry flashes).
void bringToFront(QWidget* w);

// Brings the open window of type T among `parent`'s direct children to the front; false when
// there is none (a closed one waiting to be deleted does not count).
template <class T>
bool raiseOpen(QWidget* parent) {
  for (T* open : parent->findChildren<T*>(Qt::FindDirectChildrenOnly)) {
    if (!open->isVisible()) continue;
    open->raise();
    open->activateWindow();
    return true;
  }
  return false;
}

}  // namespace platform
