// Real file-system conditions for tests: a user other than root (root
// ignores file modes), a small file system that really fills up, and a
// lowered file-size limit. Qt-free apart from QString paths.
#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// While it lives, the process acts as user 65534 ("nobody") when it runs as
// root; a process that is not root is another user already.
class OtherUser
{
  public:
    OtherUser()
    {
        if (::geteuid() != 0)
            return;
        Switched = ::seteuid(65534) == 0;
        Active = Switched;
    }
    ~OtherUser()
    {
        if (Switched && ::seteuid(0) != 0)
            std::abort();
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;
    // False when root could not act as another user.
    bool Active = true;

  private:
    bool Switched = false;
};

// A tmpfs of a few KiB mounted on a folder (which must be empty) for the
// object's life; needs root. Fill() takes every free block, Free() gives
// them back.
class SmallDisk
{
  public:
    SmallDisk(const QString& folder, int kib) : Folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            Reason = QStringLiteral("mounting a small file system needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
        Mounted = ::mount("tmpfs", Folder.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!Mounted)
            Reason = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (Mounted)
            ::umount2(Folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    void Fill()
    {
        const QByteArray filler = Folder + "/.filler";
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const char block[512] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    void Free() { ::unlink((Folder + "/.filler").constData()); }

    bool Mounted = false;
    QString Reason; // why it is not mounted

  private:
    QByteArray Folder;
};

// Files larger than the limit cannot be written while it holds, whoever
// the user is, as `ulimit -f` sets it: writing beyond it fails with EFBIG
// (the signal that would come with it ignored).
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit limit = Saved;
        limit.rlim_cur = bytes;
        Active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Whether the limit was set.
    bool Active = false;

  private:
    rlimit Saved{};
    void (*OldHandler)(int) = SIG_DFL;
};

// A character device that answers every write with ENOSPC, as /dev/full
// does (the same numbers, 1:7), made with mknod in a folder of the test's
// own, so that no test ever names a device of the machine as a target.
// Empty when the node could not be made (mknod needs root).
inline QString MakeFullDevice(const QString& folder, const QString& name = QStringLiteral("full"))
{
    const QString path = folder + u'/' + name;
    const QByteArray bytes = QFile::encodeName(path);
    if (::mknod(bytes.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        return QString();
    return path;
}
