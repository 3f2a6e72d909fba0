#include "session/DeviceAccess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "io/FilePaths.h"

namespace Session
{

bool MayAccessDevice(const QString& device)
{
    if (euidaccess(PathToBytes(device).constData(), R_OK | W_OK) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

bool MayOpenDevice(const std::string& device)
{
    return ::access(device.c_str(), R_OK | W_OK) == 0;
}

// The port layer turns a name into bytes as UTF-8, which cannot carry a
// byte that is not part of UTF-8 (a folder copied from an old memory
// stick, "caf\xe9/"), so such a device is handed over by its real path
// (where the links lead: a device under /dev has a plain name, and its lock
// file is the one other programs use), or, where that is not plain either,
// as the descriptor /proc/self/fd/N of this process that stands for exactly
// that file while the port is opened.
PortLayerName::PortLayerName(const QString& device)
{
    const QByteArray bytes = PathToBytes(device);
    if (bytes == device.toUtf8()) {
        Name = device;
        return;
    }
    if (char* real = ::realpath(bytes.constData(), nullptr)) {
        const QByteArray resolved(real);
        std::free(real);
        if (QString::fromUtf8(resolved).toUtf8() == resolved) {
            Name = QString::fromUtf8(resolved);
            return;
        }
    }
    Descriptor = ::open(bytes.constData(), O_PATH | O_CLOEXEC);
    // One that cannot be reached at all fails in the port layer's open as
    // a missing device does.
    Name = Descriptor >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(Descriptor) : device;
}

PortLayerName::~PortLayerName()
{
    if (Descriptor >= 0)
        ::close(Descriptor);
}

} // namespace Session
