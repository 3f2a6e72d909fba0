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
// Closes the log; false with *why (the system's words) when the close
// reported a write that failed.
bool CloseLog(FileHandle log, QString* why);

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

// The log's size now; -1 with *why (the system's words) when it cannot be
// looked at.
int64_t LogSize(FileHandle log, QString* why);
// Writes `bytes` at the log's end in one write; false with *why (the
// system's words; a write that came short is a full disk) and *wrote
// whether any of it may have been written.
bool AppendBytes(FileHandle log, const QByteArray& bytes, bool* wrote, QString* why);
// Puts the log's data on the disk; false with *why (the system's words).
bool SyncLog(FileHandle log, QString* why);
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
// Reads up to `count` bytes at offset `at` in one read; the number read
// (0 at the file's end), -1 with *why (the system's words) when the read
// failed.
int64_t ReadChunkAt(FileHandle file, int64_t at, char* into, int64_t count, QString* why);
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
