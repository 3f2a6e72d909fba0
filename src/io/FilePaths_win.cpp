// The file names of Windows: wide-character paths through the system's W
// calls, "/" between folders in the program.
#include "io/FilePaths.h"

#include "io/WindowsFiles.h"

#include <string>

std::optional<QStringList> FolderEntries(const QString& folder)
{
    const QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(NativePath(base + QStringLiteral("/*")).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // The root of an empty drive has no "." or "..", so the search finds nothing there: that is an
    // empty list, while other errors mean the folder could not be read.
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional<QStringList>(QStringList()) : std::nullopt;
    QStringList names;
    // The first entry came with the opening of the search, so it is handled before FindNextFileW
    // is asked for another.
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

PathInfo InfoOf(const QString& path)
{
    const HandleCloser file(OpenForLook(path));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return {};
    return InfoOfHandle(file.Get());
}

int64_t FreeBytes(const QString& folder)
{
    ULARGE_INTEGER available{}, total{}, free{};
    const QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!::GetDiskFreeSpaceExW(NativePath(base).c_str(), &available, &total, &free))
        return -1;
    // A drive that reports no size at all does not know it.
    if (total.QuadPart == 0)
        return -1;
    // The figure for the calling user, which a quota can make smaller than the drive's free space;
    // capped because the result is signed.
    return available.QuadPart > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(available.QuadPart);
}

// Windows decides by the folder's access list, which only an attempt
// reads right: a file made there and gone again at once.
bool MayWriteIn(const QString& folder)
{
    QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // The process id keeps the probes of two running programs apart.
    const QString probe = base + QStringLiteral(".mvq40-setup-%1.tmp").arg(::GetCurrentProcessId());
    // CREATE_NEW leaves an existing file untouched, and delete-on-close removes the probe with its
    // last handle, even if the program ends early.
    const HANDLE file =
        ::CreateFileW(NativePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // A probe name already taken counts as a yes; any other error counts as a no.
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_EXISTS;
    ::CloseHandle(file);
    return true;
}

int64_t NameLimit(const QString& folder)
{
    QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // The volume's limit (255 on NTFS and FAT with long names), from the
    // root of the folder's volume.
    wchar_t root[MAX_PATH + 1] = {};
    DWORD longest = 0;
    // The order matters: the second call reads the root that the first one fills in, and is
    // skipped when the first fails.
    if (!::GetVolumePathNameW(NativePath(base).c_str(), root, DWORD(std::size(root))) ||
        !::GetVolumeInformationW(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0))
        return 0;
    return int64_t(longest);
}

int64_t NameLength(const QString& name)
{
    // A QString holds UTF-16 units, so its size is already the count wanted.
    return int64_t(name.size());
}

QString ResolvedPath(const QString& path)
{
    const HandleCloser file(OpenForLook(path));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return {};
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            ::GetFinalPathNameByHandleW(file.Get(), buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
        if (got == 0)
            return {};
        // On success the count leaves out the closing null and is below the buffer's size. When
        // the buffer is too small it is the size needed, null included, so the resize below fits
        // exactly; the loop covers a path that grows in between.
        if (got < buffer.size())
            return ProgramPath(buffer.data(), got);
        buffer.resize(got);
    }
}

QString ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (got == 0)
            return {};
        // Unlike the call in ResolvedPath, this one does not tell the size needed: a cut path
        // returns the buffer's size, so 260 units got in 260 lead to a try with 520.
        if (got < buffer.size())
            return ProgramPath(buffer.data(), got);
        buffer.resize(buffer.size() * 2);
    }
}
