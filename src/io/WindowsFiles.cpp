/*
 * Translates between the program's terms and those of Windows: paths with forward slashes to
 * native ones and back, system error codes to errno numbers and readable reasons, and an open
 * handle to a PathInfo. Nothing is kept between calls. A handle from OpenForLook() is enough for
 * InfoOfHandle(), as neither needs access to the file's content.
 */
#include "io/WindowsFiles.h"

#include <cerrno>

std::wstring NativePath(const QString& path)
{
    QString native = path;
    // Slashes turn first: the tests below look for backslashes, and Windows does not convert
    // slashes behind \\?\.
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const bool drive = native.size() > 2 && native[1] == QLatin1Char(':') && native[2] == QLatin1Char('\\');
    // From 248 characters (260 - 12) a full drive or share path gets the prefix that lifts the
    // MAX_PATH limit; a relative path never does.
    if (drive && native.size() >= MAX_PATH - 12)
        native.prepend(QStringLiteral("\\\\?\\"));
    else if (native.startsWith(QStringLiteral("\\\\")) && !native.startsWith(QStringLiteral("\\\\?\\")) &&
             !native.startsWith(QStringLiteral("\\\\.\\")) && native.size() >= MAX_PATH - 12)
        native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
    return native.toStdWString();
}

QString ProgramPath(const wchar_t* path, size_t length)
{
    QString text = QString::fromWCharArray(path, qsizetype(length));
    // The longer prefix is tested first, as it also begins with \\?\: \\?\UNC\srv\a becomes
    // //srv/a.
    if (text.startsWith(QStringLiteral("\\\\?\\UNC\\")))
        text = QStringLiteral("\\\\") + text.mid(8);
    else if (text.startsWith(QStringLiteral("\\\\?\\")))
        text = text.mid(4);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

int ErrorNumberOf(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    // Both codes must give ENOSPC, the one number IsDiskFull() looks for.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    default:
        return EIO;
    }
}

QString WindowsReason(DWORD code)
{
    wchar_t* text = nullptr;
    // The system allocates the text, so the pointer's own address is passed and LocalFree()
    // releases it; inserts are ignored because no arguments are given.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, qsizetype(length)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    // The program's messages go on after the reason.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        reason = QStringLiteral("Windows error %1").arg(code);
    return reason;
}

namespace
{

// 100-nanosecond ticks since 1601 to seconds and nanoseconds since 1970.
void SetTime(LONGLONG ticks, int64_t& seconds, int32_t& nanoseconds)
{
    constexpr LONGLONG EpochTicks = 116444736000000000LL;
    const LONGLONG since = ticks - EpochTicks;
    seconds = since / 10000000;
    nanoseconds = int32_t((since % 10000000) * 100);
    // Division rounds toward zero, so a time before 1970 leaves a negative rest: -1 tick gives 0 s
    // and -100 ns, which becomes -1 s and 999999900 ns.
    if (nanoseconds < 0) {
        nanoseconds += 1000000000;
        --seconds;
    }
}

} // namespace

PathInfo InfoOfHandle(HANDLE handle)
{
    PathInfo info;
    BY_HANDLE_FILE_INFORMATION file{};
    if (!::GetFileInformationByHandle(handle, &file))
        return info;
    FILE_BASIC_INFO basic{};
    const bool hasBasic = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
    info.Exists = true;
    info.Folder = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.Regular = !info.Folder && ::GetFileType(handle) == FILE_TYPE_DISK;
    info.Size = int64_t((uint64_t(file.nFileSizeHigh) << 32) | file.nFileSizeLow);
    const LONGLONG written = (LONGLONG(file.ftLastWriteTime.dwHighDateTime) << 32) | file.ftLastWriteTime.dwLowDateTime;
    SetTime(written, info.ModifiedSeconds, info.ModifiedNanoseconds);
    // Without the basic information the last write time stands in for the change time.
    SetTime(hasBasic ? basic.ChangeTime.QuadPart : written, info.ChangedSeconds, info.ChangedNanoseconds);
    info.Device = file.dwVolumeSerialNumber;
    info.Inode = (uint64_t(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
    return info;
}

// Backup semantics let a folder be opened too, and links are followed. The caller closes the
// handle, or finds INVALID_HANDLE_VALUE on failure.
HANDLE OpenForLook(const QString& path)
{
    return ::CreateFileW(NativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
