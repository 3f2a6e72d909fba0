// File names as the file system has them. A Linux file name is a string of
// bytes that need not be valid UTF-8 (a folder copied from an old memory
// stick, "caf\xe9/"); Qt's own file classes decode such bytes into U+FFFD
// and can then no longer find the file. Paths here keep every byte: valid
// UTF-8 decodes as usual, and each byte that is not part of a valid
// sequence becomes the lone surrogate U+DC80 + byte, which encoding turns
// back into that byte. Every file access of the program goes through these
// functions (or through ones built on them), never through QFile, QDir or
// QFileInfo on a path that may hold such a byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct stat;

// Bytes of a file name to the program's text for it, and back; the two are
// exact inverses for any bytes.
QString PathFromBytes(QByteArrayView bytes);
QByteArray PathToBytes(const QString& path);

// The path as it is shown to the user: each byte that is not UTF-8 shown
// as U+FFFD, each control byte (a new line, ESC, DEL) as \xNN, so that a
// name never breaks or steers the message that names it.
QString DisplayPath(const QString& path);

// The path without the "/" that close it ("/" itself stays).
QString WithoutClosingSlashes(const QString& path);
// The folder that holds `folder`, with its closing "/" ("" for a folder
// named without one).
QString ParentFolderOf(const QString& folder);

// The names in a folder (without "." and ".."), in the file system's order;
// nothing when the folder cannot be read.
std::optional<QStringList> FolderEntries(const QString& folder);

// What stat() says of a path, links followed.
struct PathInfo {
    bool Exists = false;
    bool Regular = false;
    bool Folder = false;
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0; // since the epoch
    int32_t ModifiedNanoseconds = 0;
    // The file's identity and the last change of its content or entry
    // (a write, a rename onto it): two looks at a name that agree on these
    // and on the size and time above saw the same file, unchanged.
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t ChangedSeconds = 0;
    int32_t ChangedNanoseconds = 0;
};
PathInfo InfoOf(const QString& path);
PathInfo InfoFromStat(const struct stat& st);
// Whether two looks saw the same file with the same content and entry.
bool SameFileState(const PathInfo& a, const PathInfo& b);

// Bytes this process may still write on the file system that holds the
// folder, from statvfs() of the folder itself (root may also use the
// blocks kept for it); -1 when the file system cannot tell.
int64_t FreeBytes(const QString& folder);

// Whether this user may make files in the folder.
bool MayWriteIn(const QString& folder);

// The longest file name the folder's file system takes, as NameLength
// counts; 0 when it cannot tell.
int64_t NameLimit(const QString& folder);
// A file name's length as the file system counts it: bytes, on Windows
// UTF-16 units.
int64_t NameLength(const QString& name);

// The file a path stands for once every link is followed; empty when it
// leads nowhere.
QString ResolvedPath(const QString& path);

// The executable of this process, from /proc/self/exe; empty when the
// system cannot tell.
QString ExecutablePath();
