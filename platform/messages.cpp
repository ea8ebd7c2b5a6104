/*
 * Sends every message box, question, beep, folder dialog and program end through one shared set of
 * hooks, falling back to the Qt dialog or beep when a hook is empty. Text written onto a window's
 * background lives in one child label per window, found again by its object name. endProgram
 * writes its text there before showing or handing off the message, then leaves with exit code 1.
 */
#include "platform/messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "ledger/datastore.h"

namespace platform {
namespace {
// A function-local static, so the hooks exist on first use whatever order static objects start in.
Hooks& hooks() {
  static Hooks h;
  return h;
}
}  // namespace

// Replaces every hook at once: any hook left empty in `h` goes back to the Qt default.
void setHooks(Hooks h) { hooks() = std::move(h); }

QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
  if (hooks().chooseFolder) return hooks().chooseFolder(parent, caption);
  return QFileDialog::getExistingDirectory(parent, caption, start);
}
void clearHooks() { hooks() = Hooks{}; }

void beep() {
  if (hooks().beep) {
    hooks().beep();
    return;
  }
  QApplication::beep();
}

void message(QWidget* parent, const QString& text, bool withBeep) {
  // The beep goes through beep(), so a beep hook gets it even when a message hook takes the
  // message.
  if (withBeep) beep();
  if (hooks().message) {
    hooks().message(parent, text, withBeep);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QUILMO"), text, QMessageBox::Ok, parent);
  box.exec();
}

bool ask(QWidget* parent, const QString& text) {
  if (hooks().ask) return hooks().ask(parent, text);
  QMessageBox box(QMessageBox::Question, QStringLiteral("QUILMO"), text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool refuseWhileReadOnly(const ledger::Book& book, QWidget* parent) {
  if (!ledger::isReadOnly(book)) return false;
  message(parent, ledger::kReadOnlyMessage, true);
  return true;
}

// The label is looked up among direct children only, so repeated calls reuse one label; it is
// placed 8 pixels from the bottom-left corner for the window's height at the time of the call.
void writeOnBackground(QWidget* window, const QString& text) {
  if (!window) return;
  auto* label = window->findChild<QLabel*>(QStringLiteral("backgroundText"), Qt::FindDirectChildrenOnly);
  if (!label) {
    label = new QLabel(window);
    label->setObjectName(QStringLiteral("backgroundText"));
    label->setStyleSheet(QStringLiteral("color: #b00000; background: transparent;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  label->setText(text);
  label->adjustSize();
  label->move(8, window->height() - label->height() - 8);
  label->raise();
  label->show();
}

QString backgroundText(QWidget* window) {
  if (!window) return QString();
  auto* label = window->findChild<QLabel*>(QStringLiteral("backgroundText"), Qt::FindDirectChildrenOnly);
  return label ? label->text() : QString();
}

void endProgram(QWidget* parent, const QString& text) {
  // Written before the hook runs, so backgroundText() shows the message even when a hook replaces
  // the box.
  writeOnBackground(parent, text);
  if (hooks().endProgram) {
    hooks().endProgram(parent, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("QUILMO"), text, QMessageBox::Ok, parent);
  box.exec();
  // The event loop may not run yet (the end can come while the window is first shown): leave
  // through it as soon as it does.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
  QCoreApplication::exit(1);
}

}  // namespace platform
