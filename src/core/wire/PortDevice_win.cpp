#include "core/wire/LinkFormat.h"

namespace Wire
{

// COM1 to COM9 are devices of their own name; the device path also opens
// COM10 and above, which a bare name does not.
std::string DefaultPortDevice(std::string_view portName)
{
    const int number = ComNumber(portName);
    if (number < 1)
        return {};
    return "\\\\.\\COM" + std::to_string(number);
}

std::string_view BareDeviceFolder()
{
    return "";
}

} // namespace Wire
