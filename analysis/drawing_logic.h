#pragma once
// A drawing as a value: the shapes a window hands to a drawing surface, in order, with
// coordinates in 1/1440 inch from the surface's top-left corner (y grows downwards) and colours
// as numbers of the 16-colour palette. Tests compare drawings whole; the window only renders them.
#include <QList>
#include <QString>

namespace analysis {

// The colour number that stands for the surface's drawing colour (black).
inline constexpr int kDrawingColour = -1;

// Palette numbers the analysis window draws with.
inline constexpr int kGreen = 2;       // RGB 0,128,0
inline constexpr int kCyan = 3;        // RGB 0,128,128
inline constexpr int kRed = 4;         // RGB 128,0,0
inline constexpr int kMagenta = 5;     // RGB 128,0,128
inline constexpr int kDarkYellow = 6;  // RGB 128,128,0

enum class ShapeKind {
  FilledBox,  // a box filled with the colour, corners (x1, y1) and (x2, y2) both included
  Box,        // the outline of that box
  Line,       // a line from (x1, y1) to (x2, y2)
  Point,      // a single point at (x1, y1)
  Circle,     // a circle of radius r around (x1, y1)
  Text,       // text with its top-left corner at (x1, y1)
};

struct Shape {
  ShapeKind kind = ShapeKind::Point;
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  double r = 0;
  int colour = kDrawingColour;
  QString text;

  bool operator==(const Shape&) const = default;
};

using Drawing = QList<Shape>;

inline Shape filledBox(double x1, double y1, double x2, double y2, int colour) {
  return Shape{ShapeKind::FilledBox, x1, y1, x2, y2, 0, colour, {}};
}
inline Shape box(double x1, double y1, double x2, double y2, int colour) {
  return Shape{ShapeKind::Box, x1, y1, x2, y2, 0, colour, {}};
}
inline Shape line(double x1, double y1, double x2, double y2, int colour) {
  return Shape{ShapeKind::Line, x1, y1, x2, y2, 0, colour, {}};
}
inline Shape point(double x, double y, int colour = kDrawingColour) {
  return Shape{ShapeKind::Point, x, y, 0, 0, 0, colour, {}};
}
inline Shape circle(double x, double y, double r, int colour) {
  return Shape{ShapeKind::Circle, x, y, 0, 0, r, colour, {}};
}
inline Shape text(double x, double y, const QString& t) {
  return Shape{ShapeKind::Text, x, y, 0, 0, 0, kDrawingColour, t};
}

}  // namespace analysis
