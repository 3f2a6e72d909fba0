// The window's side of a program folder that more than one program writes
// into (another copy of the program, an import): Save's look and write as
// one step under the folder's lock. The look itself is the catalogue's
// (workbench/ProjectCatalogue.h).
#pragma once

#include "window/ProjectState.h"
#include "workbench/ProjectCatalogue.h"

// What Save's look and write under the folder's lock came to: a change
// another program made (nothing was written then), or the write's outcome
// (its box not shown yet).
struct SaveAttempt {
    FolderChange Change;
    ProjectWriteOutcome Write;
};
