#pragma once
// The text of the PDF files the program writes, as a reader gives it back (a search in the file,
// a copy, pdftotext): the characters that were drawn.
//
// Qt's PDF writer names the character of each glyph in the file's text map (the ToUnicode CMap)
// by looking the glyph up in the font's character map, and takes the lowest character that maps
// to it. A CJK font draws several characters with one glyph: the ideograph 口 and the radical ⼝,
// 月 and ⽉, ・ and ‧, ～ and 〜, a space and a tab. The file then says ⼝座 where 口座 was drawn,
// and a search for 口座 finds nothing. The characters drawn put that right: each glyph is named by
// the character that was drawn with it.
//
// Glyphs that a font's shaping puts in place of a character's own (a CJK font draws the digits
// after a Latin letter with other glyphs) are in no character map, and the writer names them
// not at all: text drawn for a PDF is drawn with noShaping().
#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

namespace platform {

// A text drawn, in the font it was drawn in.
struct DrawnText {
  QString text;
  QFont font;
};

// `font` drawn without shaping: each character with the glyph of the font's character map, so
// that a PDF's text map names every glyph drawn. (Latin kerning and the variant digits of CJK
// fonts are left out; Japanese text needs no shaping.)
QFont noShaping(QFont font);

// A paint device that draws nothing and keeps the texts painted on it, in order: a drawing
// painted on it as on a PDF gives the texts that the PDF holds.
class TextRecorder : public QPaintDevice {
 public:
  // A device of `size` pixels at `dotsPerInch`.
  TextRecorder(QSize size, int dotsPerInch);
  ~TextRecorder() override;
  QPaintEngine* paintEngine() const override;
  const QList<DrawnText>& texts() const;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  class Engine;
  QSize size_;
  int dotsPerInch_;
  std::unique_ptr<Engine> engine_;
};

// `pdf`, a file as Qt's PDF writer writes it, with each glyph of its text maps named by the
// character of `drawn` that was drawn with it, where the map names another character with the
// same glyph; the same bytes when nothing is to be put right (or the file is not of that form).
// A glyph drawn for two characters (both ～ and 〜 in one file) keeps the writer's name.
QByteArray pdfWithDrawnText(const QByteArray& pdf, const QList<DrawnText>& drawn);

// The PDF file `path` put right as pdfWithDrawnText does, replaced whole; empty when done, else
// why not (for the user).
QString putDrawnTextIntoPdfFile(const QString& path, const QList<DrawnText>& drawn);

}  // namespace platform
