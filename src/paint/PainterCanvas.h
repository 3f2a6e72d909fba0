// The printout's canvas on a QPainter: the program's canvas is a painter
// on the printer chosen in the print dialog.
#pragma once

#include <QFont>

#include "core/printout/PrintCanvas.h"

class QPainter;

class PainterCanvas final : public PrintCanvas
{
  public:
    // The painter must be active on its device; the canvas starts with a
    // black pen of width 1 and the painter's font.
    explicit PainterCanvas(QPainter& painter);

    void SetFont(const std::string& family, int points) override;
    void SetPenWidth(int width) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;

  private:
    QPainter& Painter;
};
