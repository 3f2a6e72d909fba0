// A device command's connection: the serial link, the line trace, the
// session with the target on the link and the transfers run in it.
#pragma once

#include "cli/Cli.h"
#include "session/DeviceSession.h"
#include "session/SerialLink.h"
#include "session/Trace.h"
#include "workbench/Transfers.h"

struct Cli::Connection {
    explicit Connection(Workbench::RecordKeeping keeping) : Transfers(TargetSession, std::move(keeping)) {}
    Session::SerialLink Link;
    Session::Trace LineTrace;
    Session::DeviceSession TargetSession{Link};
    Workbench::Transfers Transfers;
};
