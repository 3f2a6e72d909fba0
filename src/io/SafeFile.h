// Writing a file so that a failure never costs what was there before: the
// new content goes into a temporary file in the same folder, which replaces
// the old file only once all of it is on the disk. Where no temporary file
// can be made beside it (a folder the user may not write to, holding a file
// the user may), the file is written in place, and its old content put
// back if that fails. Reading a file only when it is a regular one of a
// bounded size, so that a pipe, a device or a huge file in the program
// folder can neither block nor exhaust the program. Paths are byte-exact
// (FilePaths.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "io/FilePaths.h"

// How the written file takes its name.
enum class WriteMode {
    Replace,   // replaces the file of that name, if there is one
    CreateNew, // only when nothing has that name: never replaces an entry,
               // not even one that appears while the file is written
};

// What writing a file came to.
enum class FileWriteStatus {
    Written, // the whole content is on the disk under the name
    Exists,  // CreateNew: the name was taken; nothing was written
    Failed,  // see Error and OldKept
};

struct FileWriteOutcome {
    FileWriteStatus Status = FileWriteStatus::Failed;
    // For Failed: the system's error number and its text.
    int Error = 0;
    QString Reason;
    // For Failed: whatever had the name before is still there, unchanged
    // (also when there was nothing).
    bool OldKept = true;
    // For Failed: the name stands (links followed) for a folder, a device,
    // a pipe or a socket, which is never written nor replaced; Reason says
    // which.
    bool NotRegular = false;
    // Written over the old content, no temporary file could be made.
    bool InPlace = false;
    // For Written: the file as it is now.
    PathInfo Info;
};

// The calls that put a file's content on the disk, as every writer here
// makes them: a disk that fails there (an I/O error, a thin volume out of
// room) is a failed write. Tests put in calls that fail, to see that
// failure told and nothing half left behind; the program never changes
// them.
struct DiskSyncCalls {
    int (*Fsync)(int fd);
    int (*Fdatasync)(int fd);
};
DiskSyncCalls& DiskSync();

// The system's text for an error number, as Reason gives it.
QString SystemReason(int error);

// Why a path that is not a regular file (`mode` as stat() gives it) is not
// written: "it is a pipe (FIFO), not a regular file; ...".
QString NotRegularReason(unsigned mode);

// Writes the whole content under the path. A link is followed: the file it
// names is written, the link stays. A name that stands for anything but a
// regular file is refused (NotRegular), never replaced. A name up to the
// file system's limit can be written: the temporary file's name fits
// under it too.
FileWriteOutcome WriteWholeFile(const QString& path, const QByteArray& content, WriteMode mode = WriteMode::Replace);
// Why WriteWholeFile would refuse `path` as it is now, before anything is
// made to write there: a link that leads nowhere, or something other than
// a regular file (NotRegularReason); empty when a regular file or nothing
// is there. Nothing is opened.
QString WriteRefusal(const QString& path);

// A file written piece by piece with WriteWholeFile's care, for a content
// too large to be made in memory first. Made for a path, the writer checks
// what has the name as WriteWholeFile does (a link is followed; anything
// but a regular file is refused) and makes the temporary file beside it;
// Write() adds pieces to the temporary file; Commit() puts the whole under
// the name once it is on the disk. Until then, and whenever anything
// fails, whatever had the name stays as it was, and a writer that is
// abandoned or destroyed before Commit() removes its temporary file. Where
// no temporary file can be made (a folder the user may not write to,
// holding a file the user may), the pieces are kept in memory and Commit()
// writes them in place, as WriteWholeFile does.
class FileWriter
{
  public:
    explicit FileWriter(const QString& path, WriteMode mode = WriteMode::Replace);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Whether pieces are still taken: false once the target was refused,
    // the name was taken (CreateNew), a piece could not be written or the
    // writer was committed or abandoned. Commit() says why.
    bool IsOpen() const;
    // Adds the bytes after those written before; false when they could not
    // be written (the temporary file is then removed at once).
    bool Write(QByteArrayView bytes);
    // Puts everything written under the name: what WriteWholeFile of the
    // whole content would have come to. Nothing more is taken after it.
    FileWriteOutcome Commit();
    // Removes the temporary file; the name keeps what it had.
    void Abandon();

  private:
    bool Flush();
    void Fail(int error);

    QByteArray Target;    // the file written, links followed
    QByteArray Temporary; // the temporary file beside it, while there is one
    WriteMode Mode;
    int Fd = -1;
    int64_t Offset = 0;     // bytes on the temporary file
    QByteArray Pending;     // bytes not yet on it, or the whole content in place
    bool InPlace = false;   // no temporary file: Commit() writes over the file
    bool Finished = false;  // committed or abandoned
    FileWriteOutcome Early; // a failure before Commit(); Written while there is none
};

// The same, replacing: true when the whole content is on the disk.
bool WriteFileSafely(const QString& path, const QByteArray& content);

// Whether a failed write ran out of room (a full disk or a used-up quota).
bool IsDiskFull(const FileWriteOutcome& outcome);

// What reading a file came to.
enum class FileReadStatus {
    Read,       // the whole content is in Bytes
    Missing,    // no such file (or a link to nothing)
    NotRegular, // a folder, pipe, device or socket (links followed)
    TooLarge,   // larger than the limit; not read
    Unreadable, // opening or reading failed (no permission, I/O error)
};

struct FileReadOutcome {
    FileReadStatus Status = FileReadStatus::Unreadable;
    QByteArray Bytes;
    // The system's reason when opening or reading failed, else empty.
    QString Reason;
    // The file as it was read (Read, TooLarge), links followed.
    PathInfo Info;
};

// Reads the whole file when it is a regular file (after following links)
// of at most `limit` bytes. Never blocks on a pipe or a device, and never
// reads more than limit + 1 bytes, whatever the file claims or turns into
// while it is read. listedRegular: the folder's listing has just said the
// entry is a regular file (no link), so the look before the open is left
// out; the open still cannot block and the look after it still decides.
FileReadOutcome ReadRegularFile(const QString& path, int64_t limit, bool listedRegular = false);
// The same for the entry `name` of the folder open as folderFd (AT_FDCWD:
// name is a path): no walk along the folder's path for each file.
FileReadOutcome ReadRegularFileAt(int folderFd, const char* name, int64_t limit, bool listedRegular = false);

// Why ReadRegularFile with `limit` read nothing, as words to follow a
// colon: "there is no such file", "it is not a regular file but a folder,
// a pipe or a device", "it holds N bytes, larger than the L that are read"
// or the system's reason.
QString ReadFailureText(const FileReadOutcome& read, int64_t limit);
// The same as a sentence of its own, for a box's details.
QString ReadFailureSentence(const FileReadOutcome& read, int64_t limit);

// The first words of every message of a file that cannot be read:
// "Error reading PATH from disk" (the window's box adds "\r\n" and gives
// ReadFailureSentence as its details).
QString ReadErrorHeadline(const QString& path);
// The same on one line with why, as the command line prints it:
// "Error reading PATH from disk: there is no such file".
QString ReadErrorLine(const QString& path, const FileReadOutcome& read, int64_t limit);
