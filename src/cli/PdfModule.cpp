// mvq40-cli-print.so: the PDF page on a painter, for mvq40-cli's print.
#include <QBuffer>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/PdfPainting.h"
#include "core/printout/PrintLayout.h"
#include "paint/PagePainting.h"
#include "paint/RecordPainting.h"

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

// The page, then the lines (when there are any) on pages of their own.
bool PaintPages(const PrintPage& page, const QString& title, const QStringList& lines, QByteArray* pdf, QString* error)
{
    QBuffer buffer(pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    UsePdfPrinterPage(writer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("mvq40-cli"));
    if (!PaintRecordPages(writer, page, lines)) {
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
