// State of the project store that the main window holds for the whole run.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/FilePaths.h"
#include "io/ProjectFile.h"
#include "workbench/ProjectCatalogue.h"

// What the window's write of a project file came to. Written: on the disk
// whole. NotWritten: the message is shown and the file (if any) is as it
// was. NameTaken: for a new file, the name appeared meanwhile; nothing is
// written and nothing shown. (Its read comes to a ProjectReadStatus.)
enum class ProjectWriteStatus { Written, NotWritten, NameTaken };

struct ProjectWriteOutcome {
    ProjectWriteStatus Status = ProjectWriteStatus::NotWritten;
    // For NotWritten: the text of the box that tells the user.
    QString Message;
};

// The window's catalogue of the program folder's projects (the entries'
// descriptions stand in its description box), and how its start-up scan
// runs.
struct ProjectState : ProjectCatalogue {
    // While the start-up scan runs, the monotonic time (ns) when window
    // messages last ran: the scan lets them run every few milliseconds
    // instead of after every line. -1 at any other time, when a read lets
    // them run after each line.
    int64_t ScanBreathNs = -1;
};
