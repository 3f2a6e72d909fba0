#include "projects/SafeFile.h"

#include "projects/FilePaths.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CommitToDisk(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    // A file system that allocates late reports a full disk here.
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool WriteFileSafely(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return CommitToDisk(file);
}

FileReadOutcome ReadRegularFile(const QString& path, int64_t limit)
{
    FileReadOutcome outcome;
    const QByteArray name = PathToBytes(path);
    const auto failed = [&outcome](int error) {
        if (error == ENOENT || error == ENOTDIR) {
            outcome.Status = FileReadStatus::Missing;
        } else {
            outcome.Status = FileReadStatus::Unreadable;
            outcome.Reason = QString::fromLocal8Bit(std::strerror(error));
        }
        return outcome;
    };
    // What is not a regular file is never opened: opening a pipe waits for
    // a writer, opening a serial device may change its lines.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode)) {
        outcome.Status = FileReadStatus::NotRegular;
        return outcome;
    }
    // The entry may be replaced between the two looks: O_NONBLOCK keeps a
    // pipe put there meanwhile from blocking the open, fstat tells.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        outcome.Status = FileReadStatus::NotRegular;
        return outcome;
    }
    if (info.st_size > limit) {
        ::close(fd);
        outcome.Status = FileReadStatus::TooLarge;
        return outcome;
    }
    // Read until the end, but never past the limit: the file may grow
    // while it is read.
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);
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
        if (got < 0) {
            outcome.Status = FileReadStatus::Unreadable;
            outcome.Reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return outcome;
        }
        if (got == 0)
            break;
        have += got;
    }
    ::close(fd);
    if (have > limit) {
        outcome.Status = FileReadStatus::TooLarge;
        return outcome;
    }
    bytes.resize(have);
    outcome.Status = FileReadStatus::Read;
    outcome.Bytes = std::move(bytes);
    return outcome;
}
