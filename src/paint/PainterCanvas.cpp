#include "paint/PainterCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "core/printout/ArcAngles.h"
#include "io/StdTexts.h"

PainterCanvas::PainterCanvas(QPainter& painter) : Painter(painter)
{
    SetPenWidth(1);
    Painter.setBrush(Qt::NoBrush);
}

void PainterCanvas::SetFont(const std::string& family, int points)
{
    // The point size is resolved against the painter's device, so on a
    // printer the font takes the printer's resolution.
    QFont font(FromUtf8(family));
    font.setPointSize(points);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    Painter.setFont(font);
}

void PainterCanvas::SetPenWidth(int width)
{
    // Round ends and joins, as a printer's wide pens draw them: the lines
    // meet the corner arcs without notches or overhanging square ends.
    Painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void PainterCanvas::TextOut(int x, int y, const std::string& text)
{
    if (text.empty())
        return;
    // QPainter places text by its baseline; the layout by its top.
    Painter.drawText(QPoint(x, y + Painter.fontMetrics().ascent()), FromUtf8(text));
}

int PainterCanvas::TextWidth(const std::string& text)
{
    return Painter.fontMetrics().horizontalAdvance(FromUtf8(text));
}

int PainterCanvas::TextHeight(const std::string&)
{
    return Painter.fontMetrics().height();
}

void PainterCanvas::Line(int x1, int y1, int x2, int y2)
{
    Painter.drawLine(x1, y1, x2, y2);
}

void PainterCanvas::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    const ArcAngles a = ArcAnglesOf(left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    // drawArc takes sixteenths of a degree.
    Painter.drawArc(QRectF(left, top, right - left, bottom - top), qRound(a.Start * 16), qRound(a.Span * 16));
}
