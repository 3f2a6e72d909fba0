// A program folder that more than one copy of the program works on (two
// windows on one machine, or a team on a shared network folder): each copy
// catalogued the folder at its own start. Just before a save writes, the
// folder is looked at for what another copy did since: a project saved
// under the same description, or the very file being saved over changed.
// Only files whose state differs from what this copy knows are read, so the
// look stays short with thousands of projects.
#pragma once

#include <QString>

#include "window/ProjectState.h"

struct FolderChange {
    enum Kind {
        None,
        SavedMeanwhile, // a file another program saved holds the description
        FileChanged,    // the file being saved over is not what this copy loaded
    };
    Kind Result = None;
    QString Path;         // that file
    QString Description;  // the description it holds, or empty
    KnownProjectFile Now; // the file as it is
};

// What the user is told; nothing was written.
QString FolderChangeText(const FolderChange& change, const QString& description);
