/*
 * Makes the Qt serial port the line of a link.
 */
#include "session/PortTransport.h"

#include "session/SerialPortTransport.h"

namespace Session
{

std::unique_ptr<Transport> MakePortTransport()
{
    return std::make_unique<SerialPortTransport>();
}

} // namespace Session
