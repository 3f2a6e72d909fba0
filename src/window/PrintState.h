// State of the printout that the main window holds for the whole run.
#pragma once

#include "io/PrintTexts.h"

struct PrintState {
    DateTimeFormats Formats;
    // True from a click on Print until the job has been handed over or
    // given up; a click let through meanwhile starts no second job.
    bool JobRunning = false;
};
