#include "session/DeviceAccess.h"

#include <cerrno>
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

} // namespace Session
