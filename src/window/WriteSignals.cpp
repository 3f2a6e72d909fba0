#include "window/WriteSignals.h"

#include <csignal>

void IgnoreWriteSignals()
{
    // A trace file whose reader went away (a FIFO, a pipe) is a write
    // error the trace reports, never the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A file grown past the size limit (`ulimit -f`) is a failed write
    // with its message, never the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
}
