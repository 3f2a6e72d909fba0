// The trace's file, opened to append to: a regular file or nothing, never
// a pipe or a device put under its name.
#pragma once

#include <QString>

#include <cstdio>

namespace Session
{

// The file open for appending; nullptr with *reason set when it is not a
// regular file or cannot be opened.
std::FILE* OpenTraceFile(const QString& path, QString* reason);

} // namespace Session
