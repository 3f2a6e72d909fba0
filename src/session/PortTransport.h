// The line the programs' serial link runs on when none is given: the
// serial port of the system.
#pragma once

#include <memory>

#include "session/Transport.h"

namespace Session
{

std::unique_ptr<Transport> MakePortTransport();

} // namespace Session
