/*
 * Does the history's file work through POSIX calls and hands back most failures as a status with
 * the system's reason. An append needs the folder opened first and the log opened through it; an
 * AppendLock must end before CloseLog, since it unlocks through the same descriptor. Reading goes
 * by path and then by offset, without the lock. Handles are plain descriptors that nothing closes
 * by itself, so a successful open needs its matching close.
 */
#include "history/LogFile.h"

#include <chrono>
#include <thread>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history/History.h"
#include "io/FilePaths.h"

namespace History
{

QString UserName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    // An account without a passwd entry, as in some containers, falls back to the environment and
    // then to the bare number.
    if (const char* user = std::getenv("USER"); user && *user)
        return QString::fromLocal8Bit(user);
    return QString::number(::geteuid());
}

QString HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

int64_t ProcessId()
{
    return int64_t(::getpid());
}

FolderOpenOutcome OpenFolder(const QString& folder)
{
    // With a closing slash lstat would follow a link to its target, and the link check below would
    // not see it.
    const QByteArray bytes = PathToBytes(WithoutClosingSlashes(folder));
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST)
        return {FolderOpenStatus::NotMade, SystemReason(errno)};
    struct stat entry {
    };
    if (::lstat(bytes.constData(), &entry) != 0)
        return {FolderOpenStatus::Unreachable, SystemReason(errno)};
    if (S_ISLNK(entry.st_mode))
        return {FolderOpenStatus::Link, {}};
    if (!S_ISDIR(entry.st_mode))
        return {FolderOpenStatus::NotFolder, {}};
    // O_NOFOLLOW and O_DIRECTORY repeat both checks at the open itself, in case the name changed
    // hands since lstat.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {FolderOpenStatus::NotOpened, SystemReason(errno)};
    return {FolderOpenStatus::Opened, {}, FileHandle(fd)};
}

void CloseFolder(FileHandle folder)
{
    ::close(int(folder));
}

LogOpenOutcome OpenLogToAppend(FileHandle folder, const QString& logPath)
{
    // Opened relative to the folder's descriptor, so the log is made in the folder that was
    // checked even if its path now leads elsewhere. O_NONBLOCK matters for a pipe or device under
    // the name; 0600 counts only when the file is made.
    const int fd =
        ::openat(int(folder), LogFileName, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        // O_NOFOLLOW refuses a link with ELOOP, and a folder is never open
        // to write (EISDIR).
        const int error = errno;
        return {error == ELOOP || error == EISDIR ? LogOpenStatus::NotRegular : LogOpenStatus::Failed,
                QStringLiteral("cannot open %1: %2").arg(DisplayPath(logPath), SystemReason(error))};
    }
    struct stat file {
    };
    if (::fstat(fd, &file) != 0) {
        const int error = errno;
        ::close(fd);
        return {LogOpenStatus::Failed,
                QStringLiteral("cannot look at %1: %2").arg(DisplayPath(logPath), SystemReason(error))};
    }
    if (!S_ISREG(file.st_mode)) {
        ::close(fd);
        return {LogOpenStatus::NotRegular,
                QStringLiteral("%1: %2").arg(DisplayPath(logPath), NotRegularReason(file.st_mode))};
    }
    return {LogOpenStatus::Opened, {}, FileHandle(fd)};
}

LogCloseOutcome CloseLog(FileHandle log)
{
    if (::close(int(log)) == 0)
        return {LogCloseStatus::Closed, {}};
    return {LogCloseStatus::Failed, SystemReason(errno)};
}

AppendLock::AppendLock(FileHandle log) : Log(log)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // flock ties the lock to this open of the file, so two opens within one process exclude
        // each other too.
        if (::flock(int(Log), LOCK_EX | LOCK_NB) == 0) {
            Locked = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            Unsupported = true;
            return;
        }
        // Running out of time leaves both flags false, which tells a log held by another program
        // from one without locks.
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

AppendLock::~AppendLock()
{
    if (Locked)
        ::flock(int(Log), LOCK_UN);
}

LogSizeOutcome LogSize(FileHandle log)
{
    struct stat file {
    };
    if (::fstat(int(log), &file) != 0)
        return {LogSizeStatus::Failed, SystemReason(errno)};
    return {LogSizeStatus::Measured, {}, int64_t(file.st_size)};
}

BytesAppendOutcome AppendBytes(FileHandle log, const QByteArray& bytes)
{
    errno = 0;
    const ssize_t written = ::write(int(log), bytes.constData(), size_t(bytes.size()));
    if (written == ssize_t(bytes.size()))
        return {BytesAppendStatus::Appended, {}};
    // Of 100 bytes, 60 written gives PartlyWritten with ENOSPC and 0 gives NotWritten; -1 gives
    // PartlyWritten with errno's reason, so a failed write is treated as one that may have left
    // bytes.
    return {written != 0 ? BytesAppendStatus::PartlyWritten : BytesAppendStatus::NotWritten,
            SystemReason(written < 0 && errno ? errno : ENOSPC)};
}

LogSyncOutcome SyncLog(FileHandle log)
{
    if (DiskSync().Fdatasync(int(log)) == 0)
        return {LogSyncStatus::Synced, {}};
    return {LogSyncStatus::Failed, SystemReason(errno)};
}

void CutBack(FileHandle log, int64_t length)
{
    // Whatever lies past length goes, another program's record too, so the lock must be held from
    // the measuring of length until here.
    if (::ftruncate(int(log), off_t(length)) == 0)
        (void)DiskSync().Fdatasync(int(log));
}

LogReadOpenOutcome OpenLogToRead(const QString& path)
{
    LogReadOpenOutcome outcome;
    const auto fail = [&outcome](FileReadStatus status, int error) {
        outcome.Status = status;
        if (error)
            outcome.Reason = SystemReason(error);
        return outcome;
    };
    // What is not a regular file is never opened (a FIFO would wait for a
    // writer); O_NONBLOCK keeps one put there meanwhile from blocking.
    const QByteArray name = PathToBytes(path);
    struct stat info {
    };
    // stat follows links, so a linked log can be read though it is refused for appending. ENOTDIR,
    // a file where a parent folder should be, also counts as no log yet.
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? fail(FileReadStatus::Missing, 0)
                                                   : fail(FileReadStatus::Unreadable, errno);
    if (!S_ISREG(info.st_mode))
        return fail(FileReadStatus::NotRegular, 0);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? fail(FileReadStatus::Missing, 0) : fail(FileReadStatus::Unreadable, errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        // When fstat failed, info still holds stat's answer, a regular file; so the mode tells a
        // failed look from a file of another kind.
        return S_ISREG(info.st_mode) ? fail(FileReadStatus::Unreadable, error) : fail(FileReadStatus::NotRegular, 0);
    }
    outcome.Status = FileReadStatus::Read;
    outcome.File = FileHandle(fd);
    outcome.Size = int64_t(info.st_size);
    return outcome;
}

ChunkReadOutcome ReadChunkAt(FileHandle file, int64_t at, char* into, int64_t count)
{
    for (;;) {
        // pread leaves the descriptor's own position alone. Fewer bytes than asked may come, so
        // the caller goes on from at plus Count.
        const ssize_t got = ::pread(int(file), into, size_t(count), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {ChunkReadStatus::Failed, SystemReason(errno)};
        return {ChunkReadStatus::Read, {}, int64_t(got)};
    }
}

void CloseFile(FileHandle file)
{
    ::close(int(file));
}

const char* LastByte(const char* data, size_t size, char byte)
{
    return static_cast<const char*>(::memrchr(data, byte, size));
}

void RemoveStaleFiles(FileHandle folder, const QString&,
                      const std::function<bool(const QByteArray& name, int64_t* process)>& isTemporary,
                      int64_t maxAgeSeconds)
{
    const int folderFd = int(folder);
    // A second open of the folder: reading moves its position and closedir closes it, and neither
    // touches the caller's descriptor.
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const QByteArray name(entry->d_name);
        int64_t process = 0;
        // kill takes 0 and negative numbers as process groups, and a number above INT_MAX would
        // not fit pid_t.
        if (!isTemporary(name, &process) || process <= 0 || process > INT_MAX)
            continue;
        struct stat info {
        };
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Signal 0 delivers nothing and just asks whether the process exists; EPERM means it does,
        // under another user.
        const bool gone = process != ::getpid() && ::kill(pid_t(process), 0) != 0 && errno == ESRCH;
        // With maxAgeSeconds 3600, a file changed 4000 seconds ago goes even while its process
        // number is in use.
        if (gone || now - info.st_mtime > maxAgeSeconds)
            ::unlinkat(folderFd, name.constData(), 0);
    }
    ::closedir(entries);
}

void RemoveFile(const QString& path)
{
    ::unlink(PathToBytes(path).constData());
}

} // namespace History
