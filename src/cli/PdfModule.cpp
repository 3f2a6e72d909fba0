// mvq40-cli-print.so: the PDF page on a painter, for mvq40-cli's print.
#include <QGuiApplication>
#include <QIODevice>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "cli/PdfPainting.h"
#include "print/PainterCanvas.h"

namespace
{

// The margins and resolution a PDF QPrinter starts with, so that the page
// is the one the window prints to a PDF file.
constexpr double PrinterMarginMm = 10;
constexpr int PrinterResolution = 1200;

QCoreApplication* CreateApplication(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}

bool PaintPdf(QIODevice& file, const QString& title,
              const std::function<void(PrintCanvas& canvas, int ppi, int width, int height)>& draw, QString* error)
{
    QPdfWriter writer(&file);
    writer.setResolution(PrinterResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(PrinterMarginMm, PrinterMarginMm, PrinterMarginMm, PrinterMarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("mvq40-cli"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = QStringLiteral("the page cannot be started");
        return false;
    }
    {
        PainterCanvas canvas(painter);
        draw(canvas, writer.logicalDpiY(), writer.width(), writer.height());
    }
    if (!painter.end()) {
        *error = QStringLiteral("the page cannot be finished");
        return false;
    }
    return true;
}

const PdfPainting Painting = {&CreateApplication, &PaintPdf};

} // namespace

extern "C" __attribute__((visibility("default"))) const PdfPainting* MvqCliPdfPainting()
{
    return &Painting;
}
