// The port help's parts that are the same on every system: the open
// failure's details from the facts the system's own file gathers, and the
// failure an open's code stands for.
#include "core/ports/PortHelp.h"

#include "core/wire/LinkFormat.h"

namespace PortHelp
{

std::string Details(const OpenFailure& failure)
{
    const std::vector<PresentPort> present =
        failure.Kind == Failure::NotFound ? PresentPorts() : std::vector<PresentPort>{};
    return Details(failure, FactsOf(failure.Device), CurrentUser(), present);
}

std::string OpenDetails(const std::string& portName, const std::string& device, bool mapped, const std::string& iniPath,
                        int openCode, const std::string& reason)
{
    OpenFailure open;
    open.PortName = portName;
    open.Device = device;
    open.Mapped = mapped;
    open.IniPath = iniPath;
    open.Kind = FailureOfOpenCode(openCode);
    open.Reason = reason;
    return Details(open);
}

std::string PresenceOf(const std::string& device)
{
    return Presence(FactsOf(device));
}

Failure FailureOfOpenCode(int code)
{
    switch (code) {
    case Wire::OpenNotFound:
        return Failure::NotFound;
    case Wire::OpenRefused:
        return Failure::NoPermission;
    case Wire::OpenInUse:
        return Failure::InUse;
    default:
        return Failure::Other;
    }
}

} // namespace PortHelp
