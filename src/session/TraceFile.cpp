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

std::FILE* Failed(QString* reason, const QString& why)
{
    *reason = why;
    return nullptr;
}

} // namespace

std::FILE* OpenTraceFile(const QString& path, QString* reason)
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
        return Failed(reason, NotRegularReason(entry.st_mode));
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return Failed(reason, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString why = NotRegularReason(info.st_mode);
        ::close(fd);
        return Failed(reason, why);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(file = ::fdopen(fd, "a"))) {
        const int code = errno;
        ::close(fd);
        return Failed(reason, QString::fromLocal8Bit(std::strerror(code)));
    }
    return file;
}

} // namespace Session
