#pragma once
// The printer as the program uses it: a fixed-pitch font at a size in points, a text printed
// line by line, continuing on new pages. The system's print dialog chooses the printer (or a
// PDF file); tests replace the dialog.
#include <QFont>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace platform {

// The fixed-pitch Japanese font family: "ＭＳ ゴシック" where the system has it, else
// "Noto Sans Mono CJK JP".
QString fixedPitchFamily();
// That font at `points` points, marked fixed-pitch so that a system without either family still
// gives a monospaced one.
QFont fixedPitchFont(double points);

// Prints `text` in `font`: each line of the text starts a printed line; a line wider than the
// page continues on the next printed line, so nothing is cut off at the page edge; a full page
// continues on a new page. Returns an empty text, or why the print failed (in Japanese).
QString printText(QPrinter& printer, const QFont& font, const QString& text);

// Shows the system's print dialog for `printer`; true when the user chose to print.
bool choosePrinter(QPrinter& printer, QWidget* parent);

// Test hook: what choosing the printer does instead of the dialog (nullptr: the dialog).
using PrinterChoice = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrinterChoice(PrinterChoice choice);

}  // namespace platform
