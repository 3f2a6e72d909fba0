#include "session/DeviceAccess.h"

namespace Session
{

// Windows gives serial ports no rights by user: a port refuses an open
// (ERROR_ACCESS_DENIED) only while another program holds it.
bool MayAccessDevice(const QString&)
{
    return true;
}

// Any user may open a present port that no other program holds.
bool MayOpenDevice(const std::string&)
{
    return true;
}

// The port layer takes the program's wide-character names as they are.
PortLayerName::PortLayerName(const QString& device) : Name(device) {}

PortLayerName::~PortLayerName() = default;

} // namespace Session
