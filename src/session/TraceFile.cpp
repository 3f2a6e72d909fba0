#include "session/TraceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FilePaths.h"
#include "io/SafeFile.h"

namespace Session
{

namespace
{

TraceFileOutcome Failed(const QString& reason)
{
    return {TraceOpenStatus::Failed, reason, nullptr};
}

TraceFileOutcome NotRegular(unsigned mode)
{
    return {TraceOpenStatus::NotRegular, NotRegularReason(mode), nullptr};
}

} // namespace

TraceFileOutcome OpenTraceFile(const QString& path)
{
    std::FILE* file = nullptr;
    // What is not a regular file is not opened at all (opening a serial
    // device may change its lines). The name may change meanwhile:
    // O_NONBLOCK keeps a pipe put there from blocking the open, and the
    // open file itself is looked at again.
    const QByteArray name = PathToBytes(path);
    struct stat entry {
    };
    if (::stat(name.constData(), &entry) == 0 && !S_ISREG(entry.st_mode))
        return NotRegular(entry.st_mode);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return Failed(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A file whose kind cannot be told is refused as one that is not
        // regular.
        ::close(fd);
        return NotRegular(info.st_mode);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(file = ::fdopen(fd, "a"))) {
        const int code = errno;
        ::close(fd);
        return Failed(QString::fromLocal8Bit(std::strerror(code)));
    }
    return {TraceOpenStatus::Opened, {}, file};
}

} // namespace Session
