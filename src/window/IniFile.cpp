// The INI file: read at start-up, its [Ports] section again before each
// port open, and at the close its keys set in the file as it is then,
// so that what the user or another copy of the program wrote meanwhile
// stays.
#include "core/profile/ProfileFile.h"
#include "io/FilePaths.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "window/MVQ40a.h"

namespace
{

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
        ErrorBox(ReadErrorHeadline(IniPath) + QStringLiteral("\r\n"),
                 ReadFailureSentence(read, IniSizeLimit) +
                     QStringLiteral("\nThe settings take their defaults.\nThe file is left as it is when the program "
                                    "closes."));
}

// Takes the port mapping from the file as it is now (nothing else is taken
// from Ini after start-up). A file that cannot be read now (grown past the
// limit, replaced by a folder or a pipe) leaves the mapping last read; the
// start-up read has already said what is wrong with a file that was so
// from the start. A removed file maps nothing. The port list's own tooltip
// follows.
void TMVQ40Setup::RereadPortMap()
{
    const FileReadOutcome read = ReadRegularFile(IniPath, IniSizeLimit);
    if (read.Status == FileReadStatus::Read || read.Status == FileReadStatus::Missing)
        Ini = std::make_unique<ProfileFile>(ProfileOf(read.Bytes));
    ShowPortDevice();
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
        ErrorBox(failed, ReadFailureSentence(read, IniSizeLimit) + QStringLiteral("\nThe file is left as it is."));
        return;
    }
    ProfileFile now = ProfileOf(read.Bytes);
    now.Set("Setup", "CommPort", ProfileText(commPort));
    now.Set("Setup", "Description", ProfileText(description));
    // The option of Write only where the file does not say it already: a
    // file without the key keeps its lines while the option is off.
    if (now.GetBool("Setup", "ReadBeforeWrite", false) != ReadBeforeWrite)
        now.Set("Setup", "ReadBeforeWrite", ReadBeforeWrite ? "1" : "0");
    const FileWriteOutcome written = WriteWholeFile(IniPath, QByteArray::fromStdString(now.Content()));
    if (written.Status != FileWriteStatus::Written)
        ErrorBox(failed, (written.Reason.isEmpty() ? QString() : written.Reason + QStringLiteral(".\n")) +
                             QStringLiteral("The file is left as it was."));
}
