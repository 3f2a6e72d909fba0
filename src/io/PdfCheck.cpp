// Whether a PDF file the printer wrote is whole, as the file system has it.
#include "io/PrintTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "io/FilePaths.h"

QString PdfNotWhole(const QString& path)
{
    // The path as the file system has it, every byte kept, as it was written.
    const QByteArray name = PathToBytes(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A device or a pipe the user chose: nothing to look at.
        ::close(fd);
        return {};
    }
    bool whole = ::fsync(fd) == 0;
    if (whole) {
        char tail[32] = {};
        const off_t at = std::max<off_t>(0, info.st_size - off_t(sizeof tail));
        const ssize_t got = ::pread(fd, tail, sizeof tail, at);
        whole = got > 0 && QByteArray(tail, got).contains("%%EOF");
    }
    ::close(fd);
    if (whole)
        return {};
    // Why it stopped short, as far as the system tells.
    QString why = QStringLiteral("the end of the document is missing");
    struct statvfs disk {
    };
    rlimit limit{};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QByteArray folder = slash < 0 ? QByteArray(".") : PathToBytes(path.left(slash + 1));
    if (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0)
        why = QString::fromLocal8Bit(std::strerror(ENOSPC));
    else if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
             rlim_t(info.st_size) >= limit.rlim_cur)
        why = QString::fromLocal8Bit(std::strerror(EFBIG));
    ::unlink(name.constData());
    return QStringLiteral("The file was not written whole: %1 bytes reached it (%2).\nThe incomplete file was removed.")
        .arg(info.st_size)
        .arg(why);
}
