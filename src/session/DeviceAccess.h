// Whether this user may open a device at all, to tell "no rights" from
// "another program holds it" when an open is refused.
#pragma once

#include <QString>

namespace Session
{

// True unless the device refuses this user access.
bool MayAccessDevice(const QString& device);

} // namespace Session
