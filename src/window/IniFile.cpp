// The INI file: read once at start-up, and at the close its two keys set
// in the file as it is then, so that what the user or another copy of the
// program wrote meanwhile stays.
#include "core/profile/ProfileFile.h"
#include "io/FilePaths.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "window/MVQ40a.h"

namespace
{

// Far more than any INI file of this program holds (a few hundred bytes,
// a [Ports] section, comments): a larger one is not read.
constexpr int64_t IniSizeLimit = 1 << 20;

// Why a file that is there could not be read, for the box's details.
QString WhyNotRead(const FileReadOutcome& read)
{
    switch (read.Status) {
    case FileReadStatus::NotRegular:
        return QStringLiteral("It is not a regular file (a folder, a pipe or a device).");
    case FileReadStatus::TooLarge:
        return QStringLiteral("It is larger than %1 KiB, far larger than any INI file of this program.")
            .arg(IniSizeLimit / 1024);
    default:
        return read.Reason + QLatin1Char('.');
    }
}

ProfileFile ProfileOf(const QByteArray& bytes)
{
    return ProfileFile(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace

void TMVQ40Setup::OpenIniFile()
{
    const FileReadOutcome read = ReadRegularFile(IniPath, IniSizeLimit);
    IniUnreadable = read.Status != FileReadStatus::Read && read.Status != FileReadStatus::Missing;
    Ini = std::make_unique<ProfileFile>(ProfileOf(read.Bytes));
    if (IniUnreadable)
        ErrorBox(QStringLiteral("Error reading ") + DisplayPath(IniPath) + QStringLiteral(" from disk\r\n"),
                 WhyNotRead(read) +
                     QStringLiteral("\nThe settings take their defaults.\nThe file is left as it is when the program "
                                    "closes."));
}

void TMVQ40Setup::WriteIniKeys(const QString& commPort, const QString& description)
{
    const QString failed = QStringLiteral("Unable to write to ") + DisplayPath(IniPath);
    // A file that could not be read at start-up holds what the user put
    // there, unknown to the program: it is never replaced.
    if (IniUnreadable) {
        ErrorBox(failed, QStringLiteral("The file could not be read when the program started,\nso it is left as it "
                                        "is."));
        return;
    }
    const FileReadOutcome read = ReadRegularFile(IniPath, IniSizeLimit);
    if (read.Status != FileReadStatus::Read && read.Status != FileReadStatus::Missing) {
        ErrorBox(failed, WhyNotRead(read) + QStringLiteral("\nThe file is left as it is."));
        return;
    }
    ProfileFile now = ProfileOf(read.Bytes);
    now.Set("Setup", "CommPort", ProfileText(commPort));
    now.Set("Setup", "Description", ProfileText(description));
    const FileWriteOutcome written = WriteWholeFile(IniPath, QByteArray::fromStdString(now.Content()));
    if (written.Result != FileWriteOutcome::Written)
        ErrorBox(failed, (written.Reason.isEmpty() ? QString() : written.Reason + QStringLiteral(".\n")) +
                             QStringLiteral("The file is left as it was."));
}
