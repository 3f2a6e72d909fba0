#include "cli/ImagePrint.h"

#include "cli/PdfPainting.h"
#include "io/FilePaths.h"
#include "io/PrintTexts.h"
#include "io/SafeFile.h"
#include "workbench/RecordPages.h"

namespace
{

// The printout, and the record's lines after it when there are any.
bool PrintToPdf(const Catalogue& catalogue, const ImageWords& image, const RecordFooter& footer,
                const QStringList& lines, const QString& pdfPath, QString* error)
{
    const PrintPage page =
        Workbench::PrintPageWithFooter(catalogue, image, footer, QDateTime::currentDateTime(), LongDateTimeFormats());

    const auto fail = [&](const QString& reason) {
        *error = QStringLiteral("Error printing to %1: %2").arg(DisplayPath(pdfPath), reason);
        return false;
    };
    // Told before the page is painted.
    QString reason = WriteRefusal(pdfPath);
    if (!reason.isEmpty())
        return fail(reason + QStringLiteral("; nothing was written"));
    const PdfPainting* painting = LoadPdfPainting(&reason);
    if (!painting)
        return fail(reason);
    // The whole page first, in memory: a file that is there already stays
    // as it is until the new one can take its place whole.
    QByteArray pdf;
    if (lines.isEmpty() ? !painting->PaintPdf(page, QStringLiteral("MVQ40 Setup"), &pdf, &reason)
                        : !painting->PaintRecordPdf(page, QStringLiteral("MVQ40 Setup"), lines, &pdf, &reason))
        return fail(reason);
    const FileWriteOutcome written = WriteWholeFile(pdfPath, pdf);
    if (written.Status != FileWriteStatus::Written)
        return fail(written.Reason + (written.OldKept ? QString() : QStringLiteral("; the file there before is lost")));
    // Read back from the disk as the window checks its PDF files.
    const QString notWhole = PdfNotWhole(pdfPath);
    if (!notWhole.isEmpty())
        return fail(notWhole);
    return true;
}

} // namespace

bool PrintImageToPdf(const Catalogue& catalogue, const ImageWords& image, const QString& projectPath,
                     const QString& pdfPath, QString* error)
{
    return PrintToPdf(catalogue, image, {projectPath, true}, {}, pdfPath, error);
}

bool PrintRecordToPdf(const Catalogue& catalogue, const ImageWords& image, const RecordFooter& footer,
                      const QStringList& lines, const QString& pdfPath, QString* error)
{
    return PrintToPdf(catalogue, image, footer, lines, pdfPath, error);
}
