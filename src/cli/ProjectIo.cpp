#include "cli/ProjectIo.h"

#include <QByteArray>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"

namespace
{

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
}

} // namespace

bool LoadProjectFile(const QString& path, const Catalogue& catalogue, ImageWords& image, QString* error)
{
    const ProjectReadOutcome read = ReadProjectImage(path, DefaultImage(catalogue));
    if (read.Status != ProjectReadStatus::Read) {
        *error = ProjectReadErrorLine(path, read);
        return false;
    }
    image = read.Image;
    return true;
}

QByteArray ProjectFileContent(const ImageWords& image)
{
    IntelHex::MemorySink sink;
    IntelHex::WriteImage(image, sink);
    return QByteArray::fromStdString(sink.Text);
}

bool SaveProjectFile(const QString& path, const ImageWords& image, QString* error)
{
    const int64_t free = FreeBytes(FolderOf(path));
    IntelHex::MemorySink sink([free] { return free; });
    const IntelHex::WriteOutcome records = IntelHex::WriteImage(image, sink);
    if (records.Status != IntelHex::WriteStatus::Written) {
        // Nothing is written: a file holding part of the settings would
        // read as a project with the rest at their defaults.
        *error = QStringLiteral("The disk is full: %1 is not written (only %2 bytes are free there)")
                     .arg(DisplayPath(path))
                     .arg(std::max<int64_t>(0, free));
        return false;
    }
    const FileWriteOutcome file = WriteWholeFile(path, QByteArray::fromStdString(sink.Text), WriteMode::Replace);
    if (file.Status != FileWriteStatus::Written) {
        *error =
            QStringLiteral("%1 %2: %3; %4")
                .arg(IsDiskFull(file) ? QStringLiteral("The disk is full, writing") : QStringLiteral("Error writing"),
                     DisplayPath(path), file.Reason,
                     file.NotRegular ? QStringLiteral("it is left as it is")
                     : file.OldKept  ? QStringLiteral("the file is as it was before")
                                     : QStringLiteral("the file may be damaged"));
        return false;
    }
    return true;
}
