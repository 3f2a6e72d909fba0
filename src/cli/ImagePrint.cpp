#include "cli/ImagePrint.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "cli/PdfPainting.h"
#include "model/Cp1252.h"
#include "model/SetupImage.h"
#include "print/PrintFields.h"
#include "print/PrintTexts.h"
#include "projects/FilePaths.h"
#include "shell/Seams.h"

namespace
{

std::string ListText(const Catalogue& catalogue, SettingId id, const ImageWords& image)
{
    const Setting& setting = catalogue[size_t(id)];
    const int choice = ChoiceOfImage(setting, image);
    if (choice < 0)
        return {};
    return QString::fromStdU16String(setting.Choices[size_t(choice)].Text).toStdString();
}

} // namespace

PrintPage PrintPageOfImage(const Catalogue& catalogue, const ImageWords& image)
{
    PrintPage page;
    page.Description = QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(image))).toStdString();
    for (int id = 0; id < SettingCount; ++id)
        PageListText(page, SettingId(id)) = ListText(catalogue, SettingId(id), image);
    for (int relay = 0; relay < RelayCount; ++relay) {
        const uint16_t word = image[size_t(RelayWord(relay))];
        for (int box = 0; box < RelayBoxCount; ++box)
            PageRelayBox(page, relay, RelayBox(box)) = (word & RelayBoxMask(box)) != 0;
    }
    page.Calibrate = image[31] == CalibrationMarker;
    page.DynEnb = image[30] == CalibrationMarker;
    return page;
}

bool PrintImageToPdf(const Catalogue& catalogue, const ImageWords& image, const QString& projectPath,
                     const QString& pdfPath, QString* error)
{
    PrintPage page = PrintPageOfImage(catalogue, image);
    const DateTimeFormats formats = LongDateTimeFormats(Environment{});
    const qsizetype slash = projectPath.lastIndexOf(QLatin1Char('/'));
    page.FileLine = FileLineOf(projectPath.left(slash + 1), projectPath.mid(slash + 1), formats).toStdString();
    page.PrintLines = PrintLinesOf(QDateTime::currentDateTime(), formats);

    const auto fail = [&](const QString& reason) {
        *error = QStringLiteral("Error printing to %1: %2").arg(DisplayPath(pdfPath), reason);
        return false;
    };
    QString reason;
    const PdfPainting* painting = LoadPdfPainting(&reason);
    if (!painting)
        return fail(reason);
    // The path as the file system has it, every byte kept.
    const int fd = ::open(PathToBytes(pdfPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    const bool painted = painting->PaintPdf(
        file, QStringLiteral("MVQ40 Setup"),
        [&page](PrintCanvas& canvas, int ppi, int width, int height) {
            page.Ppi = ppi;
            page.PageWidth = width;
            page.PageHeight = height;
            DrawProjectPage(canvas, page);
        },
        &reason);
    file.close();
    if (!painted)
        return fail(reason);
    const QString notWhole = PdfNotWhole(pdfPath);
    if (!notWhole.isEmpty())
        return fail(notWhole);
    return true;
}
