#include "session/DeviceAccess.h"

namespace Session
{

// Windows gives serial ports no rights by user: a port refuses an open
// (ERROR_ACCESS_DENIED) only while another program holds it.
bool MayAccessDevice(const QString&)
{
    return true;
}

} // namespace Session
