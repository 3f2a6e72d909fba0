/*
 * Makes a WindowsSerialTransport the line; the caller owns it.
 */
#include "session/PortTransport.h"

#include "session/WindowsSerialTransport.h"

namespace Session
{

std::unique_ptr<Transport> MakePortTransport()
{
    return std::make_unique<WindowsSerialTransport>();
}

} // namespace Session
