// State of this subsystem that the main window holds for the whole run.
#pragma once

#include <cstdint>

struct ProjectState {
    // The highest number in the name of any ".DHX" file the scan saw,
    // catalogued or not: a new project is numbered above it, so that it
    // never takes the name of a file already there.
    int32_t HighestFileNumber = 0;
};
