// The history's files on Windows: the folder made with CreateDirectoryW and
// refused when it is a link (a reparse point); the log opened for appending
// only (FILE_APPEND_DATA), so that every write lands whole at its end even
// while another program appends, locked for one append with LockFileEx,
// put on the disk with FlushFileBuffers and cut back with SetEndOfFile.
#include "history/LogFile.h"

#include <QDateTime>

#include <chrono>
#include <thread>

#include "history/History.h"
#include "io/FilePaths.h"
#include "io/WindowsFiles.h"

namespace History
{

namespace
{

HANDLE Native(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

FileHandle Held(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? NoFile : reinterpret_cast<FileHandle>(handle);
}

// The lock is taken on one byte far beyond any log's end, never on the
// log's data: a region locked on Windows cannot be read or written through
// any other handle, even one of the same program, and readers and the cut
// back go through handles of their own.
constexpr DWORD LockOffsetHigh = 0x40000000;

// The lock and the unlock must name the same range, so both take it from here: one byte at
// 0x40000000 shifted up 32 bits, which is 2^62.
OVERLAPPED LockRegion()
{
    OVERLAPPED region{};
    region.OffsetHigh = LockOffsetHigh;
    return region;
}

// Splits an offset into the two halves Windows takes: 5 GiB, 5368709120, becomes Offset 0x40000000
// and OffsetHigh 1.
OVERLAPPED At(int64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(uint64_t(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    return at;
}

// The time of a FILETIME as seconds since 1970.
int64_t UnixSeconds(const FILETIME& time)
{
    // A FILETIME counts steps of 100 nanoseconds from 1601, ten million to the second;
    // 116444736000000000 of them are 11644473600 seconds, which the subtraction turns into 0, the
    // start of 1970.
    const uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return int64_t(ticks / 10000000u) - int64_t(11644473600);
}

} // namespace

QString UserName()
{
    wchar_t name[256];
    DWORD length = DWORD(std::size(name));
    // The length counts the closing null here, so 1 means an empty name and the text is length - 1
    // long.
    if (::GetUserNameW(name, &length) && length > 1)
        return QString::fromWCharArray(name, qsizetype(length - 1));
    return qEnvironmentVariable("USERNAME");
}

QString HostName()
{
    wchar_t name[256];
    DWORD length = DWORD(std::size(name));
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length))
        return {};
    // Unlike GetUserNameW, this call gives the length without the closing null on success, so
    // nothing is taken off.
    return QString::fromWCharArray(name, qsizetype(length));
}

int64_t ProcessId()
{
    return int64_t(::GetCurrentProcessId());
}

// CreateDirectoryW answers ERROR_ALREADY_EXISTS for a file of that name too, so the attributes
// decide what is there. A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and
// FILE_FLAG_OPEN_REPARSE_POINT opens a link put there meanwhile as itself, not as its target.
FolderOpenOutcome OpenFolder(const QString& folder)
{
    const std::wstring native = NativePath(WithoutClosingSlashes(folder));
    if (!::CreateDirectoryW(native.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return {FolderOpenStatus::NotMade, WindowsReason(::GetLastError())};
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {FolderOpenStatus::Unreachable, WindowsReason(::GetLastError())};
    // Asked before the folder test, since a junction or a folder link has both attributes and
    // would pass as a folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {FolderOpenStatus::Link, {}};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {FolderOpenStatus::NotFolder, {}};
    // The folder held open (not against deletion) while the record is
    // written, as on the other systems.
    const HANDLE handle =
        ::CreateFileW(native.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {FolderOpenStatus::NotOpened, WindowsReason(::GetLastError())};
    return {FolderOpenStatus::Opened, {}, Held(handle)};
}

void CloseFolder(FileHandle folder)
{
    ::CloseHandle(Native(folder));
}

LogOpenOutcome OpenLogToAppend(FileHandle, const QString& logPath)
{
    const std::wstring native = NativePath(logPath);
    // A log not there yet has no attributes and goes on to OPEN_ALWAYS, which makes it.
    // CreateFileW as called below would follow a link to its target, so the test has to come
    // first.
    if (const DWORD attributes = ::GetFileAttributesW(native.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return {LogOpenStatus::NotRegular,
                QStringLiteral("%1: it is a link, not a regular file; only a regular file is written")
                    .arg(DisplayPath(logPath))};
    }
    // Without FILE_WRITE_DATA among the rights, a write goes to the file's end whatever the
    // handle's position. FILE_SHARE_WRITE lets other programs append meanwhile and CutBack open
    // its second handle.
    const HANDLE file = ::CreateFileW(native.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {LogOpenStatus::Failed,
                QStringLiteral("cannot open %1: %2").arg(DisplayPath(logPath), WindowsReason(::GetLastError()))};
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return {LogOpenStatus::NotRegular,
                QStringLiteral("%1: %2").arg(DisplayPath(logPath), NotRegularReason(0020000))};
    }
    return {LogOpenStatus::Opened, {}, Held(file)};
}

LogCloseOutcome CloseLog(FileHandle log)
{
    if (::CloseHandle(Native(log)))
        return {LogCloseStatus::Closed, {}};
    return {LogCloseStatus::Failed, WindowsReason(::GetLastError())};
}

// Tries without waiting and sleeps 2 ms in between, so that the five seconds can run out. The
// result is in the flags: Locked, Unsupported, or neither when the byte stayed locked by another
// to the end.
AppendLock::AppendLock(FileHandle log) : Log(log)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        OVERLAPPED region = LockRegion();
        if (::LockFileEx(Native(Log), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region)) {
            Locked = true;
            return;
        }
        if (::GetLastError() != ERROR_LOCK_VIOLATION && ::GetLastError() != ERROR_IO_PENDING) {
            Unsupported = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

AppendLock::~AppendLock()
{
    // A lock that was taken needs the log still open here, so this object must end before
    // CloseLog.
    if (!Locked)
        return;
    OVERLAPPED region = LockRegion();
    ::UnlockFileEx(Native(Log), 0, 1, 0, &region);
}

LogSizeOutcome LogSize(FileHandle log)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Native(log), &size))
        return {LogSizeStatus::Failed, WindowsReason(::GetLastError())};
    return {LogSizeStatus::Measured, {}, int64_t(size.QuadPart)};
}

BytesAppendOutcome AppendBytes(FileHandle log, const QByteArray& bytes)
{
    DWORD written = 0;
    const bool ok = ::WriteFile(Native(log), bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    if (ok && written == DWORD(bytes.size()))
        return {BytesAppendStatus::Appended, {}};
    // A write that succeeds but comes short sets no error, so a full disk is named: 60 of 100
    // bytes gives PartlyWritten with ERROR_DISK_FULL. A failure with written still 0 gives
    // NotWritten.
    const DWORD error = ok ? ERROR_DISK_FULL : ::GetLastError();
    return {written != 0 ? BytesAppendStatus::PartlyWritten : BytesAppendStatus::NotWritten,
            WindowsReason(error ? error : ERROR_DISK_FULL)};
}

LogSyncOutcome SyncLog(FileHandle log)
{
    if (::FlushFileBuffers(Native(log)))
        return {LogSyncStatus::Synced, {}};
    return {LogSyncStatus::Failed, WindowsReason(::GetLastError())};
}

void CutBack(FileHandle log, int64_t length)
{
    // The append-only handle cannot move the file's end: a handle of its
    // own to the same file, found by the open one's name, does.
    wchar_t name[32768];
    // On success the length leaves out the closing null; a result as large as the array or larger
    // means the name did not fit, and then nothing is cut.
    const DWORD got = ::GetFinalPathNameByHandleW(Native(log), name, DWORD(std::size(name)), FILE_NAME_NORMALIZED);
    if (got == 0 || got >= std::size(name))
        return;
    const HandleCloser file(::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER end{};
    end.QuadPart = length;
    // SetEndOfFile cuts at the handle's position, so it must not run when the move failed. A
    // length past the end would make the file longer, so length must not exceed the log's size.
    if (::SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.Get()))
        ::FlushFileBuffers(file.Get());
}

LogReadOpenOutcome OpenLogToRead(const QString& path)
{
    LogReadOpenOutcome outcome;
    const std::wstring native = NativePath(path);
    // A pipe, a port or a folder under the name is never opened: that
    // would connect to the pipe or take the port.
    if (!WriteRefusal(path).isEmpty()) {
        // GetLastError is asked only once the attributes call has failed, an order the && keeps; a
        // refused name that does exist is NotRegular.
        outcome.Status = ::GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES &&
                                 (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND)
                             ? FileReadStatus::Missing
                             : FileReadStatus::NotRegular;
        return outcome;
    }
    const HANDLE file =
        ::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            outcome.Status = FileReadStatus::Missing;
        } else {
            outcome.Status = FileReadStatus::Unreadable;
            outcome.Reason = WindowsReason(error);
        }
        return outcome;
    }
    LARGE_INTEGER size{};
    // An open handle leaves this function only through the Read branch, which returns at once; the
    // other two fall through to CloseHandle with File still NoFile.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        outcome.Status = FileReadStatus::NotRegular;
    } else if (!::GetFileSizeEx(file, &size)) {
        outcome.Status = FileReadStatus::Unreadable;
        outcome.Reason = WindowsReason(::GetLastError());
    } else {
        outcome.Status = FileReadStatus::Read;
        outcome.File = Held(file);
        outcome.Size = int64_t(size.QuadPart);
        return outcome;
    }
    ::CloseHandle(file);
    return outcome;
}

ChunkReadOutcome ReadChunkAt(FileHandle file, int64_t at, char* into, int64_t count)
{
    OVERLAPPED where = At(at);
    DWORD got = 0;
    // The cap of 1 GiB keeps the count within a DWORD: 4 GiB would turn into 0 and look like the
    // file's end. The caller goes on from at plus Count.
    if (::ReadFile(Native(file), into, DWORD(std::min<int64_t>(count, 1 << 30)), &got, &where))
        return {ChunkReadStatus::Read, {}, int64_t(got)};
    const DWORD error = ::GetLastError();
    // With an OVERLAPPED, a read that starts at or past the end fails with this error; it becomes
    // the Count of 0 that marks the end.
    if (error == ERROR_HANDLE_EOF)
        return {ChunkReadStatus::Read, {}, 0};
    return {ChunkReadStatus::Failed, WindowsReason(error)};
}

void CloseFile(FileHandle file)
{
    ::CloseHandle(Native(file));
}

const char* LastByte(const char* data, size_t size, char byte)
{
    // The index stands one past the byte looked at, so the unsigned count stops at 0 without
    // wrapping, and size 0 gives nullptr. In "ab,cd" a search for the comma goes 5, 4, 3 and
    // returns data + 2.
    for (size_t at = size; at > 0; --at)
        if (data[at - 1] == byte)
            return data + at - 1;
    return nullptr;
}

void RemoveStaleFiles(FileHandle, const QString& path,
                      const std::function<bool(const QByteArray& name, int64_t* process)>& isTemporary,
                      int64_t maxAgeSeconds)
{
    QString folder = path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    WIN32_FIND_DATAW entry{};
    const HANDLE found = ::FindFirstFileW(NativePath(folder + u'*').c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE)
        return;
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const DWORD self = ::GetCurrentProcessId();
    do {
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            continue;
        const QString name = QString::fromWCharArray(entry.cFileName);
        int64_t process = 0;
        // A number beyond a DWORD would be cut to another process's: 4294967300 would ask after
        // process 4.
        if (!isTemporary(name.toUtf8(), &process) || process <= 0 || process > int64_t(UINT32_MAX))
            continue;
        bool gone = false;
        if (DWORD(process) != self) {
            // A process that cannot be opened for another reason (another
            // user's) is there.
            const HANDLE other = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(process));
            if (!other) {
                // OpenProcess gives this error for a number that no process has.
                gone = ::GetLastError() == ERROR_INVALID_PARAMETER;
            } else {
                DWORD code = 0;
                // An ended process can still be opened while somebody holds a handle to it, so its
                // exit code is asked too; if that fails, it counts as running.
                gone = ::GetExitCodeProcess(other, &code) && code != STILL_ACTIVE;
                ::CloseHandle(other);
            }
        }
        // Age alone is enough, even for this process's own files; a write time in the future gives
        // a negative age, so such a file stays unless its process is gone.
        if (gone || now - UnixSeconds(entry.ftLastWriteTime) > maxAgeSeconds)
            ::DeleteFileW(NativePath(folder + name).c_str());
    } while (::FindNextFileW(found, &entry));
    ::FindClose(found);
}

void RemoveFile(const QString& path)
{
    ::DeleteFileW(NativePath(path).c_str());
}

} // namespace History
