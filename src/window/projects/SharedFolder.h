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

class TMVQ40Setup;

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

// Looks at the folder before `description` is saved; `edited` is the entry
// being saved over, or -1 for a new project.
FolderChange CheckFolderBeforeSave(TMVQ40Setup& w, const QString& description, int edited);

// The change becomes this copy's knowledge: the catalogue takes up the
// description of the newer file (unless another entry has it), and a save
// over that file compares with it from now on.
void TakeUpFolderChange(TMVQ40Setup& w, const FolderChange& change, int edited);

// What the user is told; nothing was written.
QString FolderChangeText(const FolderChange& change, const QString& description);
