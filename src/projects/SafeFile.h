// Writing a file so that a failure never costs what was there before: the
// new content goes into a temporary file in the same folder, which replaces
// the old file only once all of it is on the disk. Reading a file only when
// it is a regular one of a bounded size, so that a pipe, a device or a huge
// file in the program folder can neither block nor exhaust the program.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QSaveFile;

// Flushes the file, forces its content onto the disk and puts it in place
// of the old file. False when any of that failed; the old file is then
// left as it was.
bool CommitToDisk(QSaveFile& file);

// Writes the whole content in that way.
bool WriteFileSafely(const QString& path, const QByteArray& content);

// What reading a file came to.
enum class FileReadStatus {
    Read,        // the whole content is in Bytes
    Missing,     // no such file (or a link to nothing)
    NotRegular,  // a folder, pipe, device or socket (links followed)
    TooLarge,    // larger than the limit; not read
    Unreadable,  // opening or reading failed (no permission, I/O error)
};

struct FileReadOutcome {
    FileReadStatus Status = FileReadStatus::Unreadable;
    QByteArray Bytes;
    // The system's reason when opening or reading failed, else empty.
    QString Reason;
};

// Reads the whole file when it is a regular file (after following links)
// of at most `limit` bytes. Never blocks on a pipe or a device, and never
// reads more than limit + 1 bytes, whatever the file claims or turns into
// while it is read.
FileReadOutcome ReadRegularFile(const QString& path, int64_t limit);
