#include "core/wire/LinkFormat.h"

namespace Wire
{

std::string DefaultPortDevice(std::string_view portName)
{
    const int number = ComNumber(portName);
    if (number < 1)
        return {};
    return "/dev/ttyS" + std::to_string(number - 1);
}

std::string_view BareDeviceFolder()
{
    return "/dev/";
}

} // namespace Wire
