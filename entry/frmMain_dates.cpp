// Date navigation of the main window: the year, month and day fields and their scroll bars.
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <algorithm>
#include <functional>

#include "entry/datenav_logic.h"
#include "entry/frmMain.h"
#include "platform/eventfilter.h"

namespace {

entry::DateFields readDate(const frmMain* w) { return {w->nen->text(), w->gatu->text(), w->nichi->text()}; }

void showDate(frmMain* w, const entry::DateFields& f) {
  w->nen->setText(f.nen);
  w->gatu->setText(f.gatu);
  w->nichi->setText(f.nichi);
}

// A setter for a bar that behaves as the bar does: the fields are shown first, the bar's change
// handler runs nested when the value changes, and the fields are taken back afterwards.
entry::SetBar barSetter(frmMain* w, QScrollBar* bar, entry::DateFields& f) {
  return [w, bar, &f](int value) {
    showDate(w, f);
    bar->setValue(value);
    f = readDate(w);
  };
}

}  // namespace

// Connects the handlers of this part of the main window.
void frmMain::setupDateNavigation() {
  connect(VScroll1, &QScrollBar::valueChanged, this, &frmMain::VScroll1_Change);
  connect(VScroll2, &QScrollBar::valueChanged, this, &frmMain::VScroll2_Change);
  connect(VScroll3, &QScrollBar::valueChanged, this, &frmMain::VScroll3_Change);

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

void frmMain::VScroll1_Change(int value) {
  nen->setText(entry::yearFromBar(value));
  gridsakusei();
}

void frmMain::VScroll2_Change(int value) {
  entry::DateFields f = readDate(this);
  entry::monthBarChanged(f, value, barSetter(this, VScroll2, f));
  showDate(this, f);
  gridsakusei();
}

void frmMain::VScroll3_Change(int value) {
  entry::DateFields f = readDate(this);
  entry::dayBarChanged(f, value, barSetter(this, VScroll3, f));
  showDate(this, f);
  gridsakusei();
}

void frmMain::dateField_KeyUp(QLineEdit* field) {
  switch (entry::typedDateField(field->text())) {
    case entry::TypedDate::Rebuild:
      gridsakusei();
      break;
    case entry::TypedDate::Empty:
      field->clear();
      break;
    case entry::TypedDate::Nothing:
      break;
  }
}

void frmMain::dateField_Click(QLineEdit* field) { field->clear(); }
