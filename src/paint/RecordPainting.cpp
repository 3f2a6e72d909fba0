#include "paint/RecordPainting.h"

#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/printout/PrintLayout.h"

namespace
{

// The lines on new pages of the device, within the margins of the
// printout's page (10 mm from the paper's edges), from the top of each
// page down. A line of cells separated by tabs is a row of a table: a mark
// ("*" paints the row bold), then the cells in columns, the first column
// half the width, the others sharing the rest; each cell wraps within its
// column.
void PaintLines(QPagedPaintDevice& writer, QPainter& painter, const QStringList& lines, bool newPageFirst = true)
{
    painter.resetTransform();
    painter.setClipping(false);
    painter.setPen(Qt::black);
    const PageGeometry g = ComputePageGeometry(writer.logicalDpiY(), writer.width(), writer.height(), 0);
    const QRect page(g.Left, g.Top, g.Right - g.Left, g.Bottom - g.Top);
    QFont heading(QStringLiteral("Sans Serif"), 14, QFont::Bold);
    QFont body(QStringLiteral("Sans Serif"), 10);
    QFont marked(body);
    marked.setBold(true);
    // A word wider than its room (a description without blanks) is broken
    // where it reaches the edge rather than cut off by it.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int markWidth = page.width() / 40;
    // The room a line is measured in: as tall as it needs, never cut to a
    // page.
    constexpr double Unbounded = 1e9;
    // The height of line `at` as painted, and what the rectangles of its
    // cells are.
    const auto measure = [&](qsizetype at, std::vector<QRectF>* cellBoxes) {
        QStringList cells = lines[at].split(u'\t');
        const bool row = cells.size() > 1;
        const QString mark = row ? cells.takeFirst() : QString();
        painter.setFont(at == 0 ? heading : !mark.isEmpty() ? marked : body);
        std::vector<QRectF> boxes;
        if (!row) {
            boxes.push_back(QRectF(page.left(), 0, page.width(), Unbounded));
        } else {
            const double rest = page.width() - markWidth;
            const double first = cells.size() > 1 ? rest / 2 : rest;
            double x = page.left() + markWidth;
            for (qsizetype cell = 0; cell < cells.size(); ++cell) {
                const double width = cell == 0 ? first : (rest - first) / double(cells.size() - 1);
                boxes.push_back(QRectF(x, 0, width - markWidth / 2.0, Unbounded));
                x += width;
            }
        }
        int height = 0;
        for (size_t cell = 0; cell < boxes.size(); ++cell) {
            const QString text = row ? cells[qsizetype(cell)] : lines[at];
            const QRectF needed = painter.boundingRect(boxes[cell], text.isEmpty() ? QStringLiteral(" ") : text, wrap);
            height = std::max(height, int(std::ceil(needed.height())));
        }
        if (cellBoxes)
            *cellBoxes = boxes;
        return height;
    };
    // A new page before the first line, unless the painter starts on one.
    int y = newPageFirst ? page.bottom() + 1 : page.top();
    for (qsizetype at = 0; at < lines.size(); ++at) {
        // A form feed keeps the lines after it on one page when they fit
        // on one.
        if (lines[at] == QLatin1String("\f")) {
            int rest = 0;
            for (qsizetype next = at + 1; next < lines.size(); ++next)
                rest += measure(next, nullptr);
            if (y + rest > page.bottom() + 1 && rest <= page.height()) {
                writer.newPage();
                y = page.top();
            }
            continue;
        }
        std::vector<QRectF> boxes;
        const int height = measure(at, &boxes);
        QStringList cells = lines[at].split(u'\t');
        const bool row = cells.size() > 1;
        const QString mark = row ? cells.takeFirst() : QString();
        if (!row && height > page.height()) {
            // Taller than a page: line by line, going on to the next page
            // where one is full, rather than cut off at its foot.
            QTextLayout layout(lines[at], painter.font(), &writer);
            layout.setTextOption(wrap);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(page.width());
            layout.endLayout();
            for (int n = 0; n < layout.lineCount(); ++n) {
                const QTextLine line = layout.lineAt(n);
                const int lineHeight = int(std::ceil(line.height()));
                if (y + lineHeight > page.bottom() + 1) {
                    writer.newPage();
                    y = page.top();
                }
                line.draw(&painter, QPointF(page.left(), y - line.y()));
                y += lineHeight;
            }
            continue;
        }
        if (y + height > page.bottom() + 1) {
            writer.newPage();
            y = page.top();
        }
        if (!mark.isEmpty())
            painter.drawText(QRectF(page.left(), y, markWidth, height), mark, wrap);
        for (size_t cell = 0; cell < boxes.size(); ++cell)
            painter.drawText(QRectF(boxes[cell].x(), y, boxes[cell].width(), height),
                             row ? cells[qsizetype(cell)] : lines[at], wrap);
        y += height;
    }
}

} // namespace

// The record's pages after the printout on the same device: its lines as
// the painter of the printout goes on from it.
bool PaintRecordPages(QPagedPaintDevice& device, const PrintPage& page, const QStringList& lines, PageSteps steps)
{
    bool painted = lines.isEmpty();
    // Before the document ends, the painter of the printout goes on to
    // the record's pages.
    if (!lines.isEmpty()) {
        const std::function<void()> ending = steps.Ending;
        steps.Ending = [&, ending] {
            QPaintEngine* engine = static_cast<QPaintDevice&>(device).paintEngine();
            QPainter* painter = engine ? engine->painter() : nullptr;
            if (!painter)
                return;
            painter->save();
            PaintLines(device, *painter, lines);
            painter->restore();
            painted = true;
            if (ending)
                ending();
        };
    }
    return PaintProjectPage(device, page, steps) && painted;
}

bool PaintLinePages(QPagedPaintDevice& device, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    PaintLines(device, painter, lines, false);
    return painter.end();
}
