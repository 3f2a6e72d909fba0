// Whether a PDF file the printer wrote is whole, on Windows.
#include "io/PrintTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/FilePaths.h"
#include "io/WindowsFiles.h"

// Flushes the finished file to disk, then looks for the end marker in its last 32 bytes. If either
// step fails, the file is deleted and the message gives its size and a likely reason. A file that
// cannot be opened is reported but left in place.
QString PdfNotWhole(const QString& path)
{
    const std::wstring name = NativePath(path);
    // Write access is there for FlushFileBuffers, which fails on a read-only handle. Delete
    // sharing is not granted, so the handle has to be closed before DeleteFileW.
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A device or a pipe the user chose is no file to look at.
        if (error == ERROR_INVALID_FUNCTION || error == ERROR_PIPE_BUSY)
            return {};
        return WindowsReason(error) + QLatin1Char('.');
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return {};
    }
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file, &size);
    bool whole = ::FlushFileBuffers(file) != 0;
    if (whole) {
        char tail[32] = {};
        LARGE_INTEGER at{};
        // A 1000-byte file is read from 968; a 20-byte one from 0, not from -12.
        at.QuadPart = std::max<LONGLONG>(0, size.QuadPart - LONGLONG(sizeof tail));
        DWORD got = 0;
        whole = ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                ::ReadFile(file, tail, sizeof tail, &got, nullptr) && got > 0 &&
                QByteArray(tail, qsizetype(got)).contains("%%EOF");
    }
    ::CloseHandle(file);
    if (whole)
        return {};
    QString why = QStringLiteral("the end of the document is missing");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The slash stays on, so "C:/a.pdf" asks about "C:/", the drive's root, and not "C:", its
    // current folder.
    if (FreeBytes(slash < 0 ? QStringLiteral(".") : path.left(slash + 1)) == 0)
        why = QString::fromLocal8Bit(std::strerror(ENOSPC));
    ::DeleteFileW(name.c_str());
    return QStringLiteral("The file was not written whole: %1 bytes reached it (%2).\nThe incomplete file was removed.")
        .arg(size.QuadPart)
        .arg(why);
}
