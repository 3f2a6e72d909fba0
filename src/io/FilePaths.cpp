#include "io/FilePaths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

std::optional<QStringList> FolderEntries(const QString& folder)
{
    const QByteArray name = PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = ::opendir(name.constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        names.append(PathFromBytes(entryName));
    }
    ::closedir(dir);
    return names;
}

PathInfo InfoFromStat(const struct stat& st)
{
    PathInfo info;
    info.Exists = true;
    info.Regular = S_ISREG(st.st_mode);
    info.Folder = S_ISDIR(st.st_mode);
    info.Size = int64_t(st.st_size);
    info.ModifiedSeconds = int64_t(st.st_mtim.tv_sec);
    info.ModifiedNanoseconds = int32_t(st.st_mtim.tv_nsec);
    info.Device = uint64_t(st.st_dev);
    info.Inode = uint64_t(st.st_ino);
    info.ChangedSeconds = int64_t(st.st_ctim.tv_sec);
    info.ChangedNanoseconds = int32_t(st.st_ctim.tv_nsec);
    return info;
}

PathInfo InfoOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(PathToBytes(path).constData(), &st) != 0)
        return {};
    return InfoFromStat(st);
}

int64_t FreeBytes(const QString& folder)
{
    struct statvfs fs {
    };
    if (::statvfs(PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), &fs) != 0)
        return -1;
    // A file system that reports no blocks at all does not know its size.
    const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (fs.f_blocks == 0 || unit == 0)
        return -1;
    const uint64_t blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    if (blocks > uint64_t(INT64_MAX) / unit)
        return INT64_MAX;
    return int64_t(blocks * unit);
}

bool MayWriteIn(const QString& folder)
{
    return ::euidaccess(PathToBytes(folder).constData(), W_OK) == 0;
}

int64_t NameLimit(const QString& folder)
{
    const long limit = ::pathconf(PathToBytes(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? int64_t(limit) : 0;
}

int64_t NameLength(const QString& name)
{
    return int64_t(PathToBytes(name).size());
}

QString ResolvedPath(const QString& path)
{
    char* resolved = ::realpath(PathToBytes(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString canonical = PathFromBytes(QByteArray(resolved));
    std::free(resolved);
    return canonical;
}

QString ExecutablePath()
{
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0)
            return {};
        if (size_t(got) < buffer.size())
            return PathFromBytes(QByteArray(buffer.data(), qsizetype(got)));
        buffer.resize(buffer.size() * 2);
    }
}
