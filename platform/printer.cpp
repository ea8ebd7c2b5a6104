#include "platform/printer.h"

#include "platform/pdftext.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QTimer>
#include <cmath>

namespace platform {
namespace {

PrinterChoice& printerChoice() {
  static PrinterChoice choice;
  return choice;
}

// Splits one text line into pieces that each fit `width` (at least one character a piece). A
// piece ends after a blank in its second half where there is one, so that a number of a table
// is not split; otherwise it ends at the last character that fits.
QStringList fitToWidth(const QString& line, const QFontMetricsF& fm, qreal width) {
  QStringList pieces;
  QString piece;
  qreal used = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const qsizetype len = (line[i].isHighSurrogate() && i + 1 < line.size()) ? 2 : 1;
    const QString ch = line.mid(i, len);
    const qreal advance = fm.horizontalAdvance(ch);
    if (!piece.isEmpty() && used + advance > width) {
      const qsizetype blank = piece.lastIndexOf(QLatin1Char(' '));
      QString carried;
      if (blank > piece.size() / 2 && blank + 1 < piece.size()) {
        carried = piece.mid(blank + 1);
        piece.truncate(blank + 1);
      }
      pieces.append(piece);
      piece = carried;
      used = carried.isEmpty() ? 0 : fm.horizontalAdvance(carried);
    }
    piece += ch;
    used += advance;
    i += len - 1;
  }
  pieces.append(piece);
  return pieces;
}

}  // namespace

QString fixedPitchFamily() {
  static const QString ms = QStringLiteral("ＭＳ ゴシック");
  static const QString standIn = QStringLiteral("Noto Sans Mono CJK JP");
  return QFontDatabase::families().contains(ms) ? ms : standIn;
}

QFont fixedPitchFont(double points) {
  QFont font(fixedPitchFamily());
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(points);
  return font;
}

void setPrinterChoice(PrinterChoice choice) { printerChoice() = std::move(choice); }

bool choosePrinter(QPrinter& printer, QWidget* parent) {
  if (printerChoice()) return printerChoice()(printer, parent);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("印刷"));
  // Some window managers leave the dialog unpainted at its first mapping; a resize once it is
  // shown makes it draw itself.
  QTimer::singleShot(200, &dialog, [&dialog] {
    dialog.resize(dialog.size().expandedTo(QSize(560, 400)));
    dialog.update();
  });
  return dialog.exec() == QDialog::Accepted;
}

QString printText(QPrinter& printer, const QFont& font, const QString& text) {
  const QString where = printer.outputFileName().isEmpty()
                            ? QStringLiteral("プリンター「%1」").arg(printer.printerName())
                            : printer.outputFileName();
  QPainter painter;
  if (!painter.begin(&printer))
    return QStringLiteral("印刷できませんでした（%1 を使えません）").arg(where);
  // Without shaping: each character with its own glyph, which a PDF's text map can name.
  painter.setFont(noShaping(font));
  const QFontMetricsF fm(painter.font(), &printer);
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).toRectF();
  const qreal width = page.width();
  const qreal height = page.height();
  const qreal lineHeight = fm.lineSpacing();

  // The printed lines: every text line, wrapped at the page edge.
  QStringList printed;
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString& line : normalized.split(QLatin1Char('\n'))) printed += fitToWidth(line, fm, width);
  while (!printed.isEmpty() && printed.last().isEmpty()) printed.removeLast();

  qreal y = 0;
  for (const QString& line : printed) {
    if (y > 0 && y + lineHeight > height) {
      if (!printer.newPage()) {
        painter.end();
        return QStringLiteral("印刷できませんでした（%1 で次のページを始められません）").arg(where);
      }
      y = 0;
    }
    if (!line.isEmpty()) painter.drawText(QPointF(0, y + fm.ascent()), line);
    y += lineHeight;
  }
  const QFont printedFont = painter.font();
  if (!painter.end()) return QStringLiteral("印刷できませんでした（%1 に送れません）").arg(where);
  // A PDF file gives back the characters printed when its text is read out (see pdftext.h).
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    const QString problem = putDrawnTextIntoPdfFile(printer.outputFileName(), {{printed.join(QLatin1Char('\n')), printedFont}});
    if (!problem.isEmpty())
      return QStringLiteral("印刷できませんでした（%1 を書き直せません：%2）").arg(where, problem);
  }
  return QString();
}

}  // namespace platform
