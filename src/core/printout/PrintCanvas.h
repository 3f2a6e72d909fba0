// The small canvas interface the printout draws on. No Qt in here; the
// program's canvas is a QPainter on the printer (paint/PainterCanvas.h).
#pragma once

#include <string>

// What the printout draws on. Coordinates are printer dots in the
// printable area, origin at its top-left corner; texts are UTF-8.
class PrintCanvas
{
  public:
    virtual ~PrintCanvas() = default;
    // Selects a regular, black font of that family and size.
    virtual void SetFont(const std::string& family, int points) = 0;
    virtual void SetPenWidth(int width) = 0;
    // Draws the text with its top-left corner at (x, y).
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // The part of the ellipse in the box (left, top)-(right, bottom) that
    // runs counter-clockwise from the radial line through (xStart, yStart)
    // to the one through (xEnd, yEnd).
    virtual void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) = 0;
};
