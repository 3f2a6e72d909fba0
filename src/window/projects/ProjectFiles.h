// Helpers of the window's project files, shared by its reader, its writer
// and the Save command's look at the folder.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "window/ProjectState.h"

// How often the start-up scan lets window messages run, at the least.
inline constexpr int64_t ScanBreathIntervalNs = 10'000'000;
// The monotonic clock, in nanoseconds.
int64_t MonotonicNs();
// Lets window messages run when the last time lies interval ago or more
// (lastNs: that time, set anew).
void BreatheEvery(int64_t& lastNs, int64_t intervalNs);

// The first words of the box of a save that could not write.
extern const QString WriteErrorText;

// The message of a save that wrote nothing: its first words (the
// headline), the file, the system's reason and what the disk holds now.
QString SaveFailureText(const QString& headline, const QString& path, const QString& reason,
                        const QString& consequence);
