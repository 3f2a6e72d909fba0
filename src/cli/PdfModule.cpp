// mvq40-cli-print.so: the PDF page on a painter, for mvq40-cli's print.
#include <QBuffer>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <cmath>
#include <cstdio>

#include "cli/PdfPainting.h"
#include "paint/PagePainting.h"

namespace
{

QtMessageHandler NextHandler = nullptr;

// Qt's note that it picks a runtime folder itself when XDG_RUNTIME_DIR is
// unset (as under cron, sudo or a plain ssh session): the printout needs no
// runtime folder, so the note only confuses a script reading standard
// error. Every other message goes on as before.
void QuietRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (NextHandler) {
        NextHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

// The platform that paints without a display: "offscreen" on Linux; the
// Windows build names its own (MVQ_PRINT_PLATFORM), whose fonts are the
// system's.
#ifndef MVQ_PRINT_PLATFORM
#define MVQ_PRINT_PLATFORM "offscreen"
#endif

QCoreApplication* CreateApplication(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", MVQ_PRINT_PLATFORM);
    NextHandler = qInstallMessageHandler(&QuietRuntimeFolderNote);
    return new QGuiApplication(argc, argv);
}

// The lines on new pages of the writer, from the top of each page's
// printable area down.
void PaintLines(QPdfWriter& writer, QPainter& painter, const QStringList& lines)
{
    painter.resetTransform();
    painter.setClipping(false);
    painter.setPen(Qt::black);
    const QRect area = writer.pageLayout().paintRectPixels(writer.resolution());
    const QRect page(0, 0, area.width(), area.height());
    QFont heading(QStringLiteral("Sans Serif"), 14, QFont::Bold);
    QFont body(QStringLiteral("Sans Serif"), 10);
    // A word wider than the page (a description without blanks) is broken
    // where it reaches the edge rather than cut off by it.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int y = page.height(); // a new page before the first line
    for (qsizetype at = 0; at < lines.size(); ++at) {
        painter.setFont(at == 0 ? heading : body);
        const QString& line = lines[at];
        const QRectF needed = painter.boundingRect(QRectF(0, 0, page.width(), page.height()),
                                                   line.isEmpty() ? QStringLiteral(" ") : line, wrap);
        const int height = int(std::ceil(needed.height()));
        if (y + height > page.height()) {
            writer.newPage();
            y = 0;
        }
        painter.drawText(QRectF(0, y, page.width(), height), line, wrap);
        y += height;
    }
}

// The page, then the lines (when there are any) on pages of their own.
bool PaintPages(const PrintPage& page, const QString& title, const QStringList& lines, QByteArray* pdf, QString* error)
{
    QBuffer buffer(pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    UsePdfPrinterPage(writer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("mvq40-cli"));
    bool painted = lines.isEmpty();
    PageSteps steps;
    // Before the document ends, the painter of the printout goes on to
    // the record's pages.
    if (!lines.isEmpty())
        steps.Ending = [&] {
            QPaintEngine* engine = static_cast<QPaintDevice&>(writer).paintEngine();
            QPainter* painter = engine ? engine->painter() : nullptr;
            if (!painter)
                return;
            painter->save();
            PaintLines(writer, *painter, lines);
            painter->restore();
            painted = true;
        };
    if (!PaintProjectPage(writer, page, steps) || !painted) {
        *error = lines.isEmpty() ? QStringLiteral("the page cannot be painted")
                                 : QStringLiteral("the pages cannot be painted");
        return false;
    }
    return true;
}

bool PaintPdf(const PrintPage& page, const QString& title, QByteArray* pdf, QString* error)
{
    return PaintPages(page, title, {}, pdf, error);
}

const PdfPainting Painting = {&CreateApplication, &PaintPdf, &PaintPages};

} // namespace

extern "C" __attribute__((visibility("default"))) const PdfPainting* MvqCliPdfPainting()
{
    return &Painting;
}
