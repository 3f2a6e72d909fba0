// The trace's file on Windows: opened for appending only
// (FILE_APPEND_DATA), so that every record lands at the end even while
// another program appends to the same file; refused when the name stands
// for a console, a serial port or a pipe.
#include "session/TraceFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "io/SafeFile.h"
#include "io/WindowsFiles.h"

namespace Session
{

TraceFileOutcome OpenTraceFile(const QString& path)
{
    const auto failed = [](DWORD code) { return TraceFileOutcome{TraceOpenStatus::Failed, WindowsReason(code)}; };
    // A pipe or a port under the name is not opened at all: that would
    // connect to the pipe or take the port.
    if (const QString refusal = WriteRefusal(path); !refusal.isEmpty())
        return {TraceOpenStatus::NotRegular, refusal};
    const HANDLE handle = ::CreateFileW(NativePath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed(::GetLastError());
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return {TraceOpenStatus::NotRegular, NotRegularReason(type == FILE_TYPE_PIPE ? S_IFIFO : S_IFCHR)};
    }
    const int fd = ::_open_osfhandle(intptr_t(handle), _O_APPEND | _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return failed(ERROR_INVALID_HANDLE);
    }
    std::FILE* file = ::_fdopen(fd, "ab");
    if (!file) {
        ::_close(fd);
        return failed(ERROR_NOT_ENOUGH_MEMORY);
    }
    return {TraceOpenStatus::Opened, {}, file};
}

} // namespace Session
