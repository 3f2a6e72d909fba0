#include "io/SafeFile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

DiskSyncCalls& DiskSync()
{
    static DiskSyncCalls calls{::fsync, ::fdatasync};
    return calls;
}

namespace
{

FileWriteOutcome FailedWith(int error, bool oldKept = true)
{
    FileWriteOutcome outcome;
    outcome.Status = FileWriteStatus::Failed;
    outcome.Error = error;
    outcome.Reason = SystemReason(error);
    outcome.OldKept = oldKept;
    return outcome;
}

FileWriteOutcome LinkToNothing(const QByteArray& link, int error)
{
    FileWriteOutcome outcome = FailedWith(error);
    outcome.NotRegular = true;
    QByteArray leadsTo(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), leadsTo.data(), size_t(leadsTo.size()));
    leadsTo.resize(length > 0 ? length : 0);
    outcome.Reason = QStringLiteral("it is a link to %1, which is not there (%2), not a regular file; only a "
                                    "regular file is written")
                         .arg(PathFromBytes(leadsTo), SystemReason(error));
    return outcome;
}

FileWriteOutcome NotRegularTarget(mode_t mode)
{
    FileWriteOutcome outcome = FailedWith(S_ISDIR(mode) ? EISDIR : EINVAL);
    outcome.NotRegular = true;
    outcome.Reason = NotRegularReason(mode);
    return outcome;
}

// The file a write of `target` goes to, a link followed (`target` becomes
// what it leads to; `entry`: lstat's answer for the name, none when it is
// not there), and what is there (`old`, `existed`); the failure when that
// is no file to write: a link that leads nowhere (renaming over it would
// put a file where the user's link was), or anything but a regular file (a
// rename over a device node, a pipe or a socket would take that entry
// away, a project file where /dev/null was, and a folder is no file to
// write).
std::optional<FileWriteOutcome> RefusedTarget(QByteArray& target, const struct stat* entry, struct stat& old,
                                              bool& existed)
{
    if (entry && S_ISLNK(entry->st_mode)) {
        char* real = ::realpath(target.constData(), nullptr);
        if (!real)
            return LinkToNothing(target, errno);
        target = real;
        std::free(real);
    }
    existed = ::stat(target.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return NotRegularTarget(old.st_mode);
    return std::nullopt;
}

// Writes all bytes at the offset; false with errno set on a failure.
bool WriteAllAt(int fd, const char* data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, data, size, at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        if (done == 0) {
            errno = EIO;
            return false;
        }
        data += done;
        size -= size_t(done);
        at += done;
    }
    return true;
}

// Reads the descriptor to the end of the file, sized first for `expected`
// bytes, but never more than limit + 1 bytes: the file may grow while it is
// read. False with errno set on a failure.
bool ReadToEnd(int fd, int64_t expected, int64_t limit, QByteArray& bytes)
{
    bytes.resize(qsizetype(std::min(expected, limit)) + 1);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > limit)
                break;
            bytes.resize(qsizetype(std::min<int64_t>(limit + 1, int64_t(have) * 2 + 4096)));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        have += got;
        // A regular file reads short only at its end: one that holds what
        // its state said is read in one call.
        if (have == expected && have < bytes.size())
            break;
    }
    bytes.resize(have);
    return true;
}

// The folder part of a byte path, without its last "/".
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype cut = path.lastIndexOf('/');
    if (cut < 0)
        return ".";
    return cut == 0 ? QByteArray("/") : path.left(cut);
}

// The longest name an entry of the folder may have; NAME_MAX where the
// file system does not say.
qsizetype NameLimitOf(const QByteArray& folder)
{
    const long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

// Creates an empty temporary file beside the target, named after it with a
// random tail (never matching the target's own pattern, "*.DHX" or "*.INI":
// the name goes on after the extension). A target whose name leaves no
// room for the tail under the folder's name limit lends only the start of
// its name. Returns the descriptor, or -1 with errno set.
int CreateTemporaryBeside(const QByteArray& target, QByteArray& name)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr qsizetype TailLength = 7; // "." and six letters
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = FolderOf(target);
    const QByteArray base = target.mid(slash + 1);
    const qsizetype room = std::max<qsizetype>(1, NameLimitOf(folder) - TailLength);
    const QByteArray stem = target.left(slash + 1) + base.left(room);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + '.';
        for (int i = 0; i < 6; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes a rename or a new name in the folder last across a power cut.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the temporary file the target's name without replacing anything
// there: 0 when done, else the error (EEXIST when the name is taken).
int PlaceUnderNewName(const QByteArray& temporary, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without that kind of rename: a hard link is made only
    // where the name is free.
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // Nor links (some network and memory-stick file systems): look, then
    // rename; only a name taken in between can be lost.
    struct stat there {
    };
    if (::lstat(target.constData(), &there) == 0)
        return EEXIST;
    return ::rename(temporary.constData(), target.constData()) == 0 ? 0 : errno;
}

// Writes the content over the file's own bytes. The old content is read
// first: when the new one cannot be written whole, the old one is put back.
FileWriteOutcome WriteInPlace(const QByteArray& target, const QByteArray& content)
{
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return FailedWith(errno);
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FailedWith(EINVAL);
    }
    QByteArray old;
    if (!ReadToEnd(fd, int64_t(info.st_size), INT64_MAX - 1, old)) {
        const int error = errno;
        ::close(fd);
        return FailedWith(error);
    }
    // The room a longer content needs is taken before any byte changes.
    if (content.size() > old.size()) {
        const int error = ::posix_fallocate(fd, 0, off_t(content.size()));
        if (error != 0) {
            const bool restored = ::ftruncate(fd, off_t(old.size())) == 0;
            ::close(fd);
            return FailedWith(error, restored);
        }
    }
    if (!WriteAllAt(fd, content.constData(), size_t(content.size()), 0) ||
        ::ftruncate(fd, off_t(content.size())) != 0 || DiskSync().Fsync(fd) != 0) {
        const int error = errno;
        const bool restored = WriteAllAt(fd, old.constData(), size_t(old.size()), 0) &&
                              ::ftruncate(fd, off_t(old.size())) == 0 && DiskSync().Fsync(fd) == 0;
        ::close(fd);
        return FailedWith(error, restored);
    }
    FileWriteOutcome outcome;
    outcome.Status = FileWriteStatus::Written;
    outcome.InPlace = true;
    if (::fstat(fd, &info) == 0)
        outcome.Info = InfoFromStat(info);
    ::close(fd);
    return outcome;
}

} // namespace

// The pieces wait in memory up to this size, so that a file of many small
// pieces takes few writes.
constexpr qsizetype PendingLimit = 64 * 1024;

FileWriter::FileWriter(const QString& path, WriteMode mode) : Target(PathToBytes(path)), Mode(mode)
{
    Early.Status = FileWriteStatus::Written;
    QByteArray& target = Target;
    struct stat entry {
    };
    const bool named = ::lstat(target.constData(), &entry) == 0;
    if (named && mode == WriteMode::CreateNew) {
        Early.Status = FileWriteStatus::Exists;
        return;
    }
    struct stat old {
    };
    bool existed = false;
    // Only a regular file is ever replaced.
    if (std::optional<FileWriteOutcome> refused = RefusedTarget(target, named ? &entry : nullptr, old, existed)) {
        Early = *refused;
        return;
    }

    QByteArray& temporary = Temporary;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) {
        const int error = errno;
        temporary.clear();
        if (mode == WriteMode::Replace && existed && S_ISREG(old.st_mode))
            InPlace = true;
        else
            Early = FailedWith(error);
        return;
    }
    Fd = fd;
    // The new file is what the old one was to its users.
    if (existed) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
    }
}

FileWriter::~FileWriter()
{
    Abandon();
}

bool FileWriter::IsOpen() const
{
    return !Finished && Early.Status == FileWriteStatus::Written;
}

void FileWriter::Fail(int error)
{
    Abandon();
    Early = FailedWith(error);
}

bool FileWriter::Flush()
{
    if (InPlace || Pending.isEmpty())
        return true;
    if (!WriteAllAt(Fd, Pending.constData(), size_t(Pending.size()), off_t(Offset))) {
        Fail(errno);
        return false;
    }
    Offset += Pending.size();
    Pending.clear();
    return true;
}

bool FileWriter::Write(QByteArrayView bytes)
{
    if (!IsOpen())
        return false;
    if (InPlace || Pending.size() + bytes.size() <= PendingLimit) {
        Pending.append(bytes);
        return true;
    }
    // A large piece goes to the file as it is, without a copy.
    if (!Flush())
        return false;
    if (!WriteAllAt(Fd, bytes.data(), size_t(bytes.size()), off_t(Offset))) {
        Fail(errno);
        return false;
    }
    Offset += bytes.size();
    return true;
}

void FileWriter::Abandon()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    if (!Temporary.isEmpty())
        ::unlink(Temporary.constData());
    Temporary.clear();
    Pending.clear();
    Finished = true;
}

FileWriteOutcome FileWriter::Commit()
{
    if (Early.Status != FileWriteStatus::Written || Finished) {
        const FileWriteOutcome early = Finished && Early.Status == FileWriteStatus::Written ? FailedWith(EBADF) : Early;
        Abandon();
        return early;
    }
    if (InPlace) {
        const FileWriteOutcome outcome = WriteInPlace(Target, Pending);
        Abandon();
        return outcome;
    }
    if (!Flush())
        return Early;
    const QByteArray& target = Target;
    const QByteArray temporary = Temporary;
    const int fd = Fd;
    Fd = -1;
    const auto abandon = [this](int error, int openFd) {
        if (openFd >= 0)
            ::close(openFd);
        Abandon();
        return FailedWith(error);
    };
    // A file system that allocates late reports a full disk at fsync or
    // close, never later.
    if (DiskSync().Fsync(fd) != 0)
        return abandon(errno, fd);
    if (::close(fd) != 0)
        return abandon(errno, -1);
    // What has the name may have changed since the writer was made: a
    // pipe or a device put there meanwhile is not replaced either.
    struct stat now {
    };
    if (Mode == WriteMode::Replace && ::stat(target.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        Abandon();
        return NotRegularTarget(now.st_mode);
    }
    if (Mode == WriteMode::CreateNew) {
        const int error = PlaceUnderNewName(temporary, target);
        if (error == EEXIST) {
            Abandon();
            FileWriteOutcome outcome;
            outcome.Status = FileWriteStatus::Exists;
            return outcome;
        }
        if (error != 0)
            return abandon(error, -1);
    } else if (::rename(temporary.constData(), target.constData()) != 0) {
        return abandon(errno, -1);
    }
    // The temporary file is the target now: nothing is left to remove.
    Temporary.clear();
    Finished = true;
    SyncFolder(FolderOf(target));
    FileWriteOutcome outcome;
    outcome.Status = FileWriteStatus::Written;
    // Looked at under its name: the rename itself counts as a change.
    struct stat written {
    };
    if (::stat(target.constData(), &written) == 0)
        outcome.Info = InfoFromStat(written);
    return outcome;
}

FileWriteOutcome WriteWholeFile(const QString& path, const QByteArray& content, WriteMode mode)
{
    FileWriter file(path, mode);
    file.Write(content);
    return file.Commit();
}

QString WriteRefusal(const QString& path)
{
    QByteArray target = PathToBytes(path);
    struct stat entry {
    };
    const bool named = ::lstat(target.constData(), &entry) == 0;
    struct stat old {
    };
    bool existed = false;
    const std::optional<FileWriteOutcome> refused = RefusedTarget(target, named ? &entry : nullptr, old, existed);
    return refused ? refused->Reason : QString();
}

bool IsDiskFull(const FileWriteOutcome& outcome)
{
    return outcome.Status == FileWriteStatus::Failed && (outcome.Error == ENOSPC || outcome.Error == EDQUOT);
}

FileReadOutcome ReadRegularFile(const QString& path, int64_t limit, bool listedRegular)
{
    return ReadRegularFileAt(AT_FDCWD, PathToBytes(path).constData(), limit, listedRegular);
}

FileReadOutcome ReadRegularFileAt(int folderFd, const char* name, int64_t limit, bool listedRegular)
{
    FileReadOutcome outcome;
    const auto failed = [&outcome](int error) {
        if (error == ENOENT || error == ENOTDIR) {
            outcome.Status = FileReadStatus::Missing;
        } else {
            outcome.Status = FileReadStatus::Unreadable;
            outcome.Reason = SystemReason(error);
        }
        return outcome;
    };
    // What is not a regular file is never opened: opening a pipe waits for
    // a writer, opening a serial device may change its lines.
    struct stat info {
    };
    if (!listedRegular && ::fstatat(folderFd, name, &info, 0) != 0)
        return failed(errno);
    if (!listedRegular && !S_ISREG(info.st_mode)) {
        outcome.Status = FileReadStatus::NotRegular;
        return outcome;
    }
    // The entry may be replaced between the two looks: O_NONBLOCK keeps a
    // pipe put there meanwhile from blocking the open, fstat tells.
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        outcome.Status = FileReadStatus::NotRegular;
        return outcome;
    }
    outcome.Info = InfoFromStat(info);
    if (info.st_size > limit) {
        ::close(fd);
        outcome.Status = FileReadStatus::TooLarge;
        return outcome;
    }
    QByteArray bytes;
    if (!ReadToEnd(fd, int64_t(info.st_size), limit, bytes)) {
        outcome.Status = FileReadStatus::Unreadable;
        outcome.Reason = SystemReason(errno);
        ::close(fd);
        return outcome;
    }
    ::close(fd);
    if (bytes.size() > limit) {
        outcome.Status = FileReadStatus::TooLarge;
        return outcome;
    }
    outcome.Status = FileReadStatus::Read;
    outcome.Bytes = std::move(bytes);
    return outcome;
}
