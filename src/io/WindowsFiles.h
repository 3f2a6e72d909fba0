// The Windows side of the file layer: the program's paths ("/" between
// folders, as everywhere in the program) to the system's wide-character
// paths and back, the system's error codes as the error numbers the
// program reports, and a file's state as PathInfo. Windows only.
#pragma once

#include <QString>

#include <string>

#include <windows.h>

#include "io/FilePaths.h"

// The system's path for a path of the program: "\" between folders; an
// absolute path too long for the old limit (MAX_PATH) gets the "\\?\"
// prefix that lifts it.
std::wstring NativePath(const QString& path);
// The program's path for a path the system gave.
QString ProgramPath(const wchar_t* path, size_t length);

// The error number (errno) that a Windows error code stands for: ENOENT,
// EACCES, EEXIST, ENOSPC, EBUSY...; EIO for the rest.
int ErrorNumberOf(DWORD code);
// The system's own words for a Windows error code, without the line end.
QString WindowsReason(DWORD code);

// The state of the open file or folder.
PathInfo InfoOfHandle(HANDLE handle);
// Opens the path for a look at its state only (links followed; folders
// too); INVALID_HANDLE_VALUE with GetLastError set when it cannot.
HANDLE OpenForLook(const QString& path);

// Closes a handle when it goes out of scope.
class HandleCloser
{
  public:
    explicit HandleCloser(HANDLE handle) : Handle(handle) {}
    ~HandleCloser()
    {
        if (Handle != INVALID_HANDLE_VALUE && Handle != nullptr)
            ::CloseHandle(Handle);
    }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    HANDLE Get() const { return Handle; }

  private:
    HANDLE Handle;
};
