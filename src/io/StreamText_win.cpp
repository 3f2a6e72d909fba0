#include "io/StreamText.h"

#include <QString>

#include <cerrno>
#include <io.h>
#include <windows.h>

std::size_t WriteStreamBytes(std::FILE* stream, const char* data, std::size_t size)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return std::fwrite(data, 1, size, stream);
    // What the stream holds goes first, then the text as UTF-16, which
    // the console shows whatever its code page.
    std::fflush(stream);
    const QString text = QString::fromUtf8(data, qsizetype(size));
    const auto* letters = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteConsoleW(handle, letters, DWORD(std::min<qsizetype>(left, 16384)), &written, nullptr) ||
            written == 0) {
            errno = EIO;
            return 0;
        }
        letters += written;
        left -= qsizetype(written);
    }
    return size;
}
