// Date navigation of the main window: the year, month and day fields and their scroll bars.
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <algorithm>
#include <functional>

#include "entry/datenav_logic.h"
#include "entry/mainwindow.h"
#include "platform/eventfilter.h"

namespace {

entry::DateFields readDate(const MainWindow* w) { return {w->nen->text(), w->gatu->text(), w->nichi->text()}; }

void showDate(MainWindow* w, const entry::DateFields& f) {
  w->nen->setText(f.yy);
  w->gatu->setText(f.mm);
  w->nichi->setText(f.dd);
}

// A setter for a bar that behaves as the bar does: the fields are shown first, the bar's change
// handler runs nested when the value changes, and the fields are taken back afterwards.
entry::SetBar barSetter(MainWindow* w, QScrollBar* bar, entry::DateFields& f) {
  return [w, bar, &f](int value) {
    showDate(w, f);
    bar->setValue(value);
    f = readDate(w);
  };
}

}  // namespace

// Connects the handlers of this part of the main window.
void MainWindow::setupDateNavigation() {
  connect(VScroll1, &QScrollBar::valueChanged, this, &MainWindow::VScroll1_Change);
  connect(VScroll2, &QScrollBar::valueChanged, this, &MainWindow::VScroll2_Change);
  connect(VScroll3, &QScrollBar::valueChanged, this, &MainWindow::VScroll3_Change);

  // Digits only: a typed date becomes part of file names.
  static const QRegularExpression digits(QStringLiteral("[0-9]*"));
  auto* filter = new platform::FunctionFilter(this, [this](QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return false;
    if (event->type() == QEvent::KeyRelease) dateField_KeyUp(field);
    if (event->type() == QEvent::MouseButtonPress) dateField_Click(field);
    return false;
  });
  for (QLineEdit* field : {nen, gatu, nichi}) {
    field->setValidator(new QRegularExpressionValidator(digits, field));
    field->installEventFilter(filter);
  }
}

void MainWindow::VScroll1_Change(int value) {
  nen->setText(entry::yearFromBar(value));
  rebuildGrid();
}

void MainWindow::VScroll2_Change(int value) {
  entry::DateFields f = readDate(this);
  entry::monthBarChanged(f, value, barSetter(this, VScroll2, f));
  showDate(this, f);
  rebuildGrid();
}

void MainWindow::VScroll3_Change(int value) {
  entry::DateFields f = readDate(this);
  entry::dayBarChanged(f, value, barSetter(this, VScroll3, f));
  showDate(this, f);
  rebuildGrid();
}

void MainWindow::dateField_KeyUp(QLineEdit* field) {
  switch (entry::typedDateField(field->text())) {
    case entry::TypedDate::Rebuild:
      rebuildGrid();
      break;
    case entry::TypedDate::Empty:
      field->clear();
      break;
    case entry::TypedDate::Nothing:
      break;
  }
}

void MainWindow::dateField_Click(QLineEdit* field) { field->clear(); }
