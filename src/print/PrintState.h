// State of this subsystem that the main window holds for the whole run.
#pragma once

struct PrintState {
};
