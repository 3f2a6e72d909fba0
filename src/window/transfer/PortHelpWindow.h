// The port help as the window shows it.
#pragma once

#include <QString>

#include "session/DeviceSession.h"

// The details of the message box of a port whose unit did not answer (or
// fell silent in a block, when `forBlock`): the port's name, in the same
// letters as the session's message names it, and the device it stands for.
QString SilenceHelp(const QString& portName, const QString& device, const Session::Asking& asked, bool forBlock);
