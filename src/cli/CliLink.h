// The serial link, the line trace and the device session of one command.
#pragma once

#include "cli/Cli.h"
#include "session/DeviceSession.h"
#include "session/SerialLink.h"
#include "session/Trace.h"

struct Cli::Link {
    Session::SerialLink Serial;
    Session::Trace LineTrace;
    Session::DeviceSession Device{Serial};
};
