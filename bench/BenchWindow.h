// The main window in-process for a benchmark: a temporary program folder
// with its INI file (tests/support's TestFolder), message boxes recorded,
// the offscreen platform unless another is asked for.
#pragma once

#include <QApplication>
#include <QByteArray>

#include <cstdio>

#include "BenchSupport.h"
#include "support/TestWindow.h"

namespace Bench
{

// Call first in main: benchmarks need no screen.
inline void UseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A run whose window reported something is not a measurement of the
// normal path: say so on a line of its own.
inline bool ReportBoxes(const char* bench, const char* caseName, const RecordingDialogs& dialogs)
{
    if (dialogs.Boxes.isEmpty())
        return true;
    for (const RecordedBox& box : dialogs.Boxes)
        std::printf("NOTE %s %s message box: %s\n", bench, caseName, box.Text.simplified().toLocal8Bit().constData());
    std::fflush(stdout);
    return false;
}

} // namespace Bench
