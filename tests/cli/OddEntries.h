// Test support: entries of a folder that are not regular files, made for
// real in a test's own folder: a pipe (with or without a reader), a device
// node (the numbers of /dev/null, made with mknod: the tests run as root),
// a socket with its server, a folder.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

inline QStringList OddKinds()
{
    return {QStringLiteral("pipe"), QStringLiteral("pipe with a reader"), QStringLiteral("device"),
            QStringLiteral("socket"), QStringLiteral("folder")};
}

class OddEntry
{
  public:
    // False in Made when the system refused to make it.
    OddEntry(const QString& kind, const QByteArray& path) : Path(path)
    {
        if (kind.startsWith(QLatin1String("pipe"))) {
            Made = ::mkfifo(path.constData(), 0666) == 0;
            if (Made && kind.endsWith(QLatin1String("reader")))
                Reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        } else if (kind == QLatin1String("device")) {
            Made = ::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        } else if (kind == QLatin1String("socket")) {
            Server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            Made = ::bind(Server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        } else {
            Made = ::mkdir(path.constData(), 0777) == 0;
        }
        Made = Made && ::stat(path.constData(), &Before) == 0;
    }
    ~OddEntry()
    {
        if (Reader >= 0)
            ::close(Reader);
        if (Server >= 0)
            ::close(Server);
    }
    OddEntry(const OddEntry&) = delete;
    OddEntry& operator=(const OddEntry&) = delete;

    // The same entry as when it was made, and nothing written into a pipe.
    bool Unchanged() const
    {
        struct stat now {
        };
        if (::stat(Path.constData(), &now) != 0 || now.st_ino != Before.st_ino || now.st_mode != Before.st_mode)
            return false;
        char byte = 0;
        return Reader < 0 || ::read(Reader, &byte, 1) <= 0;
    }

    QByteArray Path;
    bool Made = false;
    int Reader = -1;
    int Server = -1;
    struct stat Before {
    };
};
