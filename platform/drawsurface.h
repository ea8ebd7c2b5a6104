#pragma once
// A drawing surface measured in 1/1440 inch (15 to a screen pixel), with the 16-colour palette,
// boxes, lines, points, circles and text written at the current position. Everything is drawn
// into a backing image that the widget shows, so the drawing survives being covered by another
// window and can be checked pixel by pixel.
#include <QColor>
#include <QImage>
#include <QWidget>

namespace platform {

class DrawSurface : public QWidget {
 public:
  // Units of 1/1440 inch in one pixel of the surface.
  static constexpr int kTwipsPerPixel = 15;
  // The palette colour n (0 to 15); other numbers give black.
  static QColor paletteColour(int n);
  // The pixel that a coordinate in 1/1440 inch falls on.
  static int toPixel(double twips);

  // A white surface of the given size in 1/1440 inch.
  DrawSurface(int widthTwips, int heightTwips, QWidget* parent = nullptr);

  // Clears the surface to its background (white) and sets the current position to (0, 0).
  void cls();
  // The colour used where no colour is given (palette number; black at first).
  void setForeColour(int n) { foreColour_ = n; }

  // Sets the current position.
  void setCurrentPosition(double x, double y);
  double currentX() const { return currentX_; }
  double currentY() const { return currentY_; }
  // Writes text with its top-left corner at the current position.
  void print(const QString& text);
  // Sets a single point; the current position moves to it. A negative colour is the drawing colour.
  void pset(double x, double y, int colour = -1);
  // Draws a line from the current position to (x, y); the current position moves to its end.
  void lineTo(double x, double y, int colour = -1);
  // Draws a line between two points; the current position moves to its end.
  void line(double x1, double y1, double x2, double y2, int colour = -1);
  // Draws the outline of a box (or fills it) with corners (x1, y1) and (x2, y2) both included.
  void box(double x1, double y1, double x2, double y2, int colour, bool filled);
  // Draws a circle of radius r around (x, y); the current position moves to the centre.
  void circle(double x, double y, double r, int colour);

  // What the surface shows.
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor colourOf(int n) const { return paletteColour(n < 0 ? foreColour_ : n); }

  QImage image_;
  int foreColour_ = 0;
  double currentX_ = 0;
  double currentY_ = 0;
};

}  // namespace platform
