// The trace's file, opened to append to: a regular file or nothing, never
// a pipe or a device put under its name.
#pragma once

#include <QString>

#include <cstdio>

#include "session/Trace.h"

namespace Session
{

// The trace's open file with how the open went: File is set only when
// Status is Opened.
struct TraceFileOutcome {
    TraceOpenStatus Status = TraceOpenStatus::Failed;
    QString Reason;
    std::FILE* File = nullptr;
};

// Opens the file for appending; a name that stands for something other
// than a regular file (links followed) is NotRegular and never opened.
TraceFileOutcome OpenTraceFile(const QString& path);

} // namespace Session
