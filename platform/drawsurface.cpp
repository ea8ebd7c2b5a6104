/*
 * A fixed-size widget that draws into an off-screen white RGB32 image and shows it by copying it
 * whole in paintEvent. Every drawing call takes coordinates in twips, turns them into pixels
 * through toPixel, and moves a current position that print and lineTo then start from.
 */
#include "platform/drawsurface.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Pixel positions are kept within this range, so that a coordinate far off the surface cannot
// overflow the painter's integers.
constexpr double kPixelLimit = 1 << 20;

}  // namespace

QColor DrawSurface::paletteColour(int n) {
  static const QRgb palette[16] = {
      qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),   qRgb(0, 128, 128),
      qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),   qRgb(0, 255, 255),
      qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255)};
  // An index outside 0 to 15 gives entry 0.
  if (n < 0 || n > 15) return QColor(palette[0]);
  return QColor(palette[n]);
}

int DrawSurface::toPixel(double twips) {
  if (!std::isfinite(twips)) return 0;
  // Rounds half up: 2.5 pixels gives 3 and -2.5 gives -2. NaN and infinity give 0, and results are
  // clamped to ±1048576.
  const double px = std::floor(twips / kTwipsPerPixel + 0.5);
  return int(std::clamp(px, -kPixelLimit, kPixelLimit));
}

DrawSurface::DrawSurface(int widthTwips, int heightTwips, QWidget* parent) : QWidget(parent) {
  // The size is set only here; nothing later resizes the widget or the image.
  const QSize size(toPixel(widthTwips), toPixel(heightTwips));
  setFixedSize(size);
  image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::white);
  // The image covers the whole widget, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DrawSurface::cls() {
  image_.fill(Qt::white);
  currentX_ = 0;
  currentY_ = 0;
  update();
}

void DrawSurface::setCurrentPosition(double x, double y) {
  currentX_ = x;
  currentY_ = y;
}

void DrawSurface::print(const QString& text) {
  QPainter p(&image_);
  p.setFont(font());
  p.setPen(colourOf(-1));
  const QFontMetrics fm(font());
  // The position is the top of the text; adding the ascent puts the baseline below it.
  p.drawText(toPixel(currentX_), toPixel(currentY_) + fm.ascent(), text);
  // The next text goes below this one.
  currentY_ += double(fm.height()) * kTwipsPerPixel;
  update();
}

void DrawSurface::pset(double x, double y, int colour) {
  image_.setPixelColor(toPixel(x), toPixel(y), colourOf(colour));  // off the image: ignored
  setCurrentPosition(x, y);
  update();
}

void DrawSurface::lineTo(double x, double y, int colour) { line(currentX_, currentY_, x, y, colour); }

void DrawSurface::line(double x1, double y1, double x2, double y2, int colour) {
  QPainter p(&image_);
  // Width 0 is a cosmetic pen, always one pixel wide.
  p.setPen(QPen(colourOf(colour), 0));
  p.drawLine(QPoint(toPixel(x1), toPixel(y1)), QPoint(toPixel(x2), toPixel(y2)));
  setCurrentPosition(x2, y2);
  update();
}

void DrawSurface::box(double x1, double y1, double x2, double y2, int colour, bool filled) {
  const int px1 = toPixel(x1), py1 = toPixel(y1), px2 = toPixel(x2), py2 = toPixel(y2);
  // Normalising the corners lets them be given in any order.
  const QRect r(QPoint(std::min(px1, px2), std::min(py1, py2)), QPoint(std::max(px1, px2), std::max(py1, py2)));
  QPainter p(&image_);
  const QColor c = colourOf(colour);
  if (filled) {
    p.fillRect(r, c);
  } else {
    p.setPen(QPen(c, 0));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomRight(), r.bottomLeft());
    p.drawLine(r.bottomLeft(), r.topLeft());
  }
  // The position becomes the second corner as given in twips, not the normalised one.
  setCurrentPosition(x2, y2);
  update();
}

void DrawSurface::circle(double x, double y, double r, int colour) {
  QPainter p(&image_);
  p.setPen(QPen(colourOf(colour), 0));
  p.setBrush(Qt::NoBrush);
  // At least one pixel, so a radius below half a pixel still draws something.
  const int radius = std::max(1, toPixel(r));
  p.drawEllipse(QPoint(toPixel(x), toPixel(y)), radius, radius);
  setCurrentPosition(x, y);
  update();
}

void DrawSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Copies the whole image whatever region the event asks for.
  p.drawImage(0, 0, image_);
}

}  // namespace platform
