// What the file layer tells the user of a read that failed, and the short
// forms of its calls; the same on every system.
#include "io/SafeFile.h"

#include <cstring>
#include <sys/stat.h>

// Block devices and sockets are kinds of file only some systems have.
#ifndef S_ISBLK
#define S_ISBLK(mode) false
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(mode) false
#endif

QString SystemReason(int error)
{
    // strerror answers in the locale's encoding, and the text is copied at once because a later
    // call may overwrite it.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString NotRegularReason(unsigned mode)
{
    const char* what = S_ISDIR(mode)    ? "a folder"
                       : S_ISCHR(mode)  ? "a device"
                       : S_ISBLK(mode)  ? "a device"
                       : S_ISFIFO(mode) ? "a pipe (FIFO)"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "something else";
    return QStringLiteral("it is %1, not a regular file; only a regular file is written").arg(QLatin1String(what));
}

bool WriteFileSafely(const QString& path, const QByteArray& content)
{
    // The reason for a failure is dropped here; a caller that has to report it needs the outcome
    // of WriteWholeFile.
    return WriteWholeFile(path, content).Status == FileWriteStatus::Written;
}

QString ReadFailureText(const FileReadOutcome& read, int64_t limit)
{
    // With no default branch a compiler can warn when a new status is not handled. The last two
    // cases leave the switch for the reason recorded by the read itself.
    switch (read.Status) {
    case FileReadStatus::Missing:
        return QStringLiteral("there is no such file");
    case FileReadStatus::NotRegular:
        return QStringLiteral("it is not a regular file but a folder, a pipe or a device");
    case FileReadStatus::TooLarge:
        return QStringLiteral("it holds %1 bytes, larger than the %2 that are read").arg(read.Info.Size).arg(limit);
    case FileReadStatus::Unreadable:
    case FileReadStatus::Read:
        break;
    }
    return read.Reason;
}

QString ReadFailureSentence(const FileReadOutcome& read, int64_t limit)
{
    QString text = ReadFailureText(read, limit);
    // The reason can be empty, and an empty string has no first character to change. "there is no
    // such file" becomes "There is no such file."
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

QString ReadErrorHeadline(const QString& path)
{
    // Joined with + and not through arg(), so a "%1" in a file name stays as it is.
    return QStringLiteral("Error reading ") + DisplayPath(path) + QStringLiteral(" from disk");
}

QString ReadErrorLine(const QString& path, const FileReadOutcome& read, int64_t limit)
{
    return ReadErrorHeadline(path) + QStringLiteral(": ") + ReadFailureText(read, limit);
}
