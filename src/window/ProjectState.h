// State of the project store that the main window holds for the whole run.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "io/FilePaths.h"
#include "io/ProjectFile.h"

// What the window's write of a project file came to. Written: on the disk
// whole. NotWritten: the message is shown and the file (if any) is as it
// was. NameTaken: for a new file, the name appeared meanwhile; nothing is
// written and nothing shown. (Its read comes to a ProjectReadStatus.)
enum class ProjectWriteStatus { Written, NotWritten, NameTaken };

// A project file as this copy of the program last read or wrote it.
struct KnownProjectFile {
    PathInfo Info;
    // A hash of the content read or written.
    size_t Hash = 0;
};

struct ProjectState {
    // The highest number in the name of any ".DHX" file the scan saw,
    // catalogued or not: a new project is numbered above it, so that it
    // never takes the name of a file already there.
    int32_t HighestFileNumber = 0;
    // Every project file of the program folder read or written, by its
    // name as the file system has it (KnownKey). Another copy of the
    // program may work on the same folder: what it changed shows as a
    // difference from this.
    QHash<QByteArray, KnownProjectFile> Known;
    // While the start-up scan runs, the monotonic time (ns) when window
    // messages last ran: the scan lets them run every few milliseconds
    // instead of after every line. -1 at any other time, when a read lets
    // them run after each line.
    int64_t ScanBreathNs = -1;
};
