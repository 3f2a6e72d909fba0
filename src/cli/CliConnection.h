// A device command's connection: the serial link, the line trace and the
// device session on the link.
#pragma once

#include "cli/Cli.h"
#include "session/DeviceSession.h"
#include "session/SerialLink.h"
#include "session/Trace.h"

struct Cli::Connection {
    Session::SerialLink Link;
    Session::Trace LineTrace;
    Session::DeviceSession Device{Link};
};
