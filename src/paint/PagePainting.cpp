#include "paint/PagePainting.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "paint/PainterCanvas.h"

bool PaintProjectPage(QPagedPaintDevice& device, PrintPage page, const PageSteps& steps)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    page.Ppi = device.logicalDpiY();
    page.PageWidth = device.width();
    page.PageHeight = device.height();
    {
        PainterCanvas canvas(painter);
        DrawProjectPage(canvas, page, steps.ProcessMessages);
    }
    if (steps.DeviceFailed && steps.DeviceFailed()) {
        painter.end();
        return false;
    }
    if (steps.Ending)
        steps.Ending();
    return painter.end();
}

void UsePdfPrinterPage(QPdfWriter& writer)
{
    // The window's printer as its print dialog leaves it for a PDF file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Portrait);
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
}
