// One window per book: the window announces the book it shows; another start on that book, or
// another window of the program that would open it, brings this window to the front instead.
#include <QEvent>

#include "entry/mainwindow.h"
#include "platform/bookannouncer.h"
#include "platform/eventfilter.h"
#include "platform/windows.h"

void MainWindow::setupAnnouncement() {
  announcer_ = new platform::BookAnnouncer(this);
  connect(announcer_, &platform::BookAnnouncer::comeForwardRequested, this, [this] {
    platform::bringToFront(this);
    emit broughtToFront();
  });
  // A window that is closing answers no more: a start from then on opens a window of its own,
  // and does not bring forward one that is about to go (the backup at quit may still be running).
  installEventFilter(new platform::FunctionFilter(this, [this](QObject* watched, QEvent* e) {
    if (watched == this && e->type() == QEvent::Close) announcer_->withdraw();
    return false;
  }));
  shownElsewhere_ = announcer_->announce(book_.folder()) == platform::BookAnnouncer::Result::ShownElsewhere;
}

void MainWindow::announceBook() { announcer_->announce(book_.folder()); }

bool MainWindow::bringOtherWindowForward(const QString& folder) {
  // The window's own book is opened again as before.
  if (platform::bookAddress(folder) == announcer_->address()) return false;
  return platform::askToComeForward(folder).answered;
}
