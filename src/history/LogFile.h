// The history's files as the system has them: the history folder held
// open while a record is written, the log opened to append to and locked
// for one append, its size, one write at its end, the sync to the disk and
// the cut back to a length, the log read in chunks at an offset, the
// temporary files a killed program left, and who and where the program
// runs. LogFile.cpp makes the POSIX calls, LogFile_win.cpp the Windows
// ones; what a record is and how the log's lines are written and read is
// History's own, the same on both.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

#include "io/SafeFile.h"

namespace History
{

// An open file or folder: a descriptor, on Windows a handle.
using FileHandle = intptr_t;
inline constexpr FileHandle NoFile = -1;

// The user the program runs as, the computer's name, this process's
// number.
QString UserName();
QString HostName();
int64_t ProcessId();

// The history folder, opened as a folder of its own: made when missing,
// refused when the name stands for a link or anything but a folder.
enum class FolderOpenStatus {
    Opened,      // Folder is open
    NotMade,     // missing, and it could not be made (Reason)
    Unreachable, // what has the name cannot be looked at (Reason)
    Link,        // a symbolic link, not a folder of its own
    NotFolder,   // a file or anything else but a folder
    NotOpened,   // a folder that could not be opened (Reason)
};
struct FolderOpenOutcome {
    FolderOpenStatus Status = FolderOpenStatus::NotOpened;
    // The system's words, where the status has them.
    QString Reason;
    FileHandle Folder = NoFile;
};
FolderOpenOutcome OpenFolder(const QString& folder);
void CloseFolder(FileHandle folder);

// What opening the log to append to came to.
enum class LogOpenStatus {
    Opened,     // Log is open
    NotRegular, // a link, a folder, a pipe, a device or a socket: never written
    Failed,     // the system refused the open or the look at it
};

struct LogOpenOutcome {
    LogOpenStatus Status = LogOpenStatus::Failed;
    // For all but Opened: the whole sentence, for the user.
    QString Reason;
    FileHandle Log = NoFile;
};

// The log (LogFileName in the folder open as `folder`, whose path is
// `logPath`) opened to read from and to append to, made when missing;
// refused when it is not a regular file or a link.
LogOpenOutcome OpenLogToAppend(FileHandle folder, const QString& logPath);
// Closing the log: Failed with Reason (the system's words) when the close
// reported a write that failed.
enum class LogCloseStatus {
    Closed,
    Failed,
};
struct LogCloseOutcome {
    LogCloseStatus Status = LogCloseStatus::Failed;
    QString Reason;
};
LogCloseOutcome CloseLog(FileHandle log);

// Holds the log locked for one append; a file system without locks
// leaves it unlocked. Another program holds it for one append, a few
// milliseconds; one stopped while it holds it (Ctrl+Z) is waited for no
// longer than a few seconds.
class AppendLock
{
  public:
    explicit AppendLock(FileHandle log);
    ~AppendLock();
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

    bool Locked = false;
    bool Unsupported = false; // no locks here: appended unlocked

  private:
    FileHandle Log;
};

// The log's size now, or Failed with Reason (the system's words) when it
// cannot be looked at.
enum class LogSizeStatus {
    Measured,
    Failed,
};
struct LogSizeOutcome {
    LogSizeStatus Status = LogSizeStatus::Failed;
    QString Reason;
    int64_t Size = 0;
};
LogSizeOutcome LogSize(FileHandle log);
// Writes `bytes` at the log's end in one write. A write that fails or
// comes short (a full disk) has Reason (the system's words) and tells
// whether any of the bytes may be in the log: NotWritten when none is,
// PartlyWritten when some may be and the log wants cutting back.
enum class BytesAppendStatus {
    Appended,
    NotWritten,
    PartlyWritten,
};
struct BytesAppendOutcome {
    BytesAppendStatus Status = BytesAppendStatus::NotWritten;
    QString Reason;
};
BytesAppendOutcome AppendBytes(FileHandle log, const QByteArray& bytes);
// Puts the log's data on the disk, or Failed with Reason (the system's
// words).
enum class LogSyncStatus {
    Synced,
    Failed,
};
struct LogSyncOutcome {
    LogSyncStatus Status = LogSyncStatus::Failed;
    QString Reason;
};
LogSyncOutcome SyncLog(FileHandle log);
// Cuts the log back to `length` bytes and puts that on the disk, as far as
// the system lets it.
void CutBack(FileHandle log, int64_t length);

// The log at `path` opened to read from: Read with File and Size, Missing
// (no log yet), NotRegular (never opened: a pipe would wait for a writer)
// or Unreadable with Reason (the system's words).
struct LogReadOpenOutcome {
    FileReadStatus Status = FileReadStatus::Unreadable;
    QString Reason;
    FileHandle File = NoFile;
    int64_t Size = 0;
};
LogReadOpenOutcome OpenLogToRead(const QString& path);
// Reads up to `count` bytes at offset `at` in one read: Read with the
// number read in Count (0 at the file's end), or Failed with Reason (the
// system's words).
enum class ChunkReadStatus {
    Read,
    Failed,
};
struct ChunkReadOutcome {
    ChunkReadStatus Status = ChunkReadStatus::Failed;
    QString Reason;
    int64_t Count = 0;
};
ChunkReadOutcome ReadChunkAt(FileHandle file, int64_t at, char* into, int64_t count);
void CloseFile(FileHandle file);
// The last `byte` among the `size` bytes at `data`; nullptr when there is
// none (memrchr where the C library has it).
const char* LastByte(const char* data, size_t size, char byte);

// Removes the files of the folder (open as `folder`, its path `path`) that
// `isTemporary` names as the temporary file of process *process and that
// are stale: their process is gone, or they are older than `maxAgeSeconds`
// (their process number since taken by another process). Regular files
// only; links and everything else stay.
void RemoveStaleFiles(FileHandle folder, const QString& path,
                      const std::function<bool(const QByteArray& name, int64_t* process)>& isTemporary,
                      int64_t maxAgeSeconds);
// Removes the file; what cannot be removed stays.
void RemoveFile(const QString& path);

} // namespace History
