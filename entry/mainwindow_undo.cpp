// The "編集" menu: undo and redo of whole actions through the operation journal.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "entry/mainwindow.h"
#include "entry/undomenu_logic.h"
#include "ledger/journal.h"
#include "platform/eventfilter.h"
#include "platform/messages.h"
#include "recurring/recurringwindow.h"
#include "settings/optionswindow.h"

void MainWindow::setupUndo(QMenu* edit) {
  mnuUndo = edit->addAction(QStringLiteral("元に戻す(&U)"));
  mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
  mnuUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  connect(mnuUndo, &QAction::triggered, this, &MainWindow::mnuUndo_Click);
  mnuRedo = edit->addAction(QStringLiteral("やり直し(&R)"));
  mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
  mnuRedo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
  connect(mnuRedo, &QAction::triggered, this, &MainWindow::mnuRedo_Click);
  connect(edit, &QMenu::aboutToShow, this, [this] {
    refreshUndoMenu();
    mnuUndo->setEnabled(!ledger::undoName(book_).isEmpty());
    mnuRedo->setEnabled(!ledger::redoName(book_).isEmpty());
  });
  // An action whose write failed was taken back whole: say so, and show the files as they are.
  QPointer<MainWindow> self(this);
  ledger::setTakenBackObserver([self](const QString&, const QString& message) {
    // Shown once the handler that ran the action has finished.
    QTimer::singleShot(0, [self, message] {
      if (!self) return;
      self->hideEditors();
      self->rebuildGrid();
      platform::message(self, message, true);
    });
  });
  // While an action waits for another program to finish writing the book, the window shows it is
  // busy (the wait lasts a few seconds at most, then the action is refused with a message).
  ledger::setLockWaitObserver([](bool waiting) {
    if (waiting)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  });
  // A text field takes Ctrl+Z and Ctrl+Y for its own typing while it has typing to take back;
  // otherwise the keys reach the menu, so that they undo actions wherever the focus is.
  auto* keys = new platform::FunctionFilter(this, [this](QObject* watched, QEvent* e) {
    if (e->type() != QEvent::ShortcutOverride) return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || field->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = key->matches(QKeySequence::Redo) ||
                      (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier);
    if ((undo && !field->isUndoAvailable()) || (redo && !field->isRedoAvailable())) {
      e->ignore();
      return true;
    }
    return false;
  });
  for (QLineEdit* field : findChildren<QLineEdit*>()) field->installEventFilter(keys);
  // Closed, the items stay usable from their keys; the handlers check what there is to do.
  connect(edit, &QMenu::aboutToHide, this, [this] {
    mnuUndo->setEnabled(true);
    mnuRedo->setEnabled(true);
  });
}

void MainWindow::refreshUndoMenu() {
  mnuUndo->setText(entry::undoMenuText(ledger::nextUndo(book_), false));
  mnuRedo->setText(entry::undoMenuText(ledger::nextRedo(book_), true));
}

void MainWindow::mnuUndo_Click() { runUndoRedo(false); }
void MainWindow::mnuRedo_Click() { runUndoRedo(true); }

void MainWindow::runUndoRedo(bool redo) {
  const std::optional<ledger::JournalStep> step = redo ? ledger::nextRedo(book_) : ledger::nextUndo(book_);
  if (!step || step->action.isEmpty()) {
    platform::beep();
    return;
  }
  hideEditors();
  // Another program's action is taken back only when the user says so; the step's id makes sure
  // that what is taken back is the action the user was asked about.
  if (entry::madeByAnotherProgram(*step) && !platform::ask(this, entry::anotherProgramQuestion(*step, redo))) {
    refreshUndoMenu();
    return;
  }
  const ledger::JournalOutcome o = redo ? ledger::redoNext(book_, step->id) : ledger::undoLast(book_, step->id);
  if (o.changed) {
    // The lists and the grid are read again; the shown account stays when it still exists.
    const int position = Combo2->currentIndex();
    activate();
    if (position > 0 && position < Combo2->count()) {
      const QSignalBlocker block(Combo2);
      Combo2->setCurrentIndex(position);
      switchAccount();
    }
    // The other open windows show the files as they are now.
    for (RecurringWindow* f : findChildren<RecurringWindow*>(Qt::FindDirectChildrenOnly))
      if (f->isVisible()) f->reloadList();
    for (OptionsWindow* f : findChildren<OptionsWindow*>(Qt::FindDirectChildrenOnly))
      if (f->isVisible() && f->loaded()) f->reloadBoxes();
    tellImportWindow();
  }
  if (!o.message.isEmpty()) platform::message(this, o.message, !o.ok);
  refreshUndoMenu();
}
