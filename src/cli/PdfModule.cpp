// mvq40-cli-print.so: the PDF page on a painter, for mvq40-cli's print.
#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>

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

QCoreApplication* CreateApplication(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    NextHandler = qInstallMessageHandler(&QuietRuntimeFolderNote);
    return new QGuiApplication(argc, argv);
}

bool PaintPdf(const PrintPage& page, const QString& title, QByteArray* pdf, QString* error)
{
    QBuffer buffer(pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    UsePdfPrinterPage(writer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("mvq40-cli"));
    if (!PaintProjectPage(writer, page)) {
        *error = QStringLiteral("the page cannot be painted");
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
