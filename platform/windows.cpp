/*
 * A dynamic property marks the program's own windows. When a window loses activation,
 * ReturnTracker reads that property from the newly active window, so that the window's next
 * activation counts as a return. The other functions place a window beside another one and bring a
 * window to the front.
 */
#include "platform/windows.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace platform {

namespace {
const char* const kProgramWindow = "quilmoWindow";
}

void markProgramWindow(QWidget* w) { w->setProperty(kProgramWindow, true); }

bool ReturnTracker::activationChanged(const QWidget* self) {
  if (self->isActiveWindow()) {
    // The first activation reads the lists, and so does one that follows leaving for a marked
    // window; the flag is cleared either way.
    const bool reload = !activatedOnce_ || leftForProgramWindow_;
    leftForProgramWindow_ = false;
    return reload;
  }
  const QWidget* now = QApplication::activeWindow();
  // Only a marked window other than this one sets the flag; an unmarked or null active window
  // leaves it as it was.
  if (now && now != self && now->property(kProgramWindow).toBool()) leftForProgramWindow_ = true;
  return false;
}

void bringToFront(QWidget* w) {
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->show();
  w->raise();
  w->activateWindow();
  // The activation arrives from the window system a moment later, or not at all.
  QTimer::singleShot(500, w, [w] {
    if (!w->isActiveWindow()) QApplication::alert(w);
  });
}

void placeBeside(QWidget* w, const QWidget* anchor) {
  if (!anchor) return;
  const QRect o = anchor->frameGeometry();
  const QScreen* screen = anchor->screen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  const QSize size = w->frameGeometry().size().expandedTo(w->sizeHint());
  QPoint at(o.right() + 1, o.top());
  if (room.isValid()) {
    if (at.x() + size.width() > room.right() + 1) {
      if (o.left() - size.width() >= room.left())
        at.setX(o.left() - size.width());
      else
        at = QPoint(qMax(room.left(), room.right() + 1 - size.width()), o.top() + 40);  // overlapping, offset
    }
    // Clamps the top to the screen, and the bottom too where the window fits; a taller window
    // keeps its top at room.top().
    at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() + 1 - size.height())));
  }
  w->move(at);
}

}  // namespace platform
