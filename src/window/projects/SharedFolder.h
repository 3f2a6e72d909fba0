// A program folder that more than one copy of the program works on (two
// windows on one machine, or a team on a shared network folder): each copy
// catalogued the folder at its own start. Just before a save writes, the
// folder is looked at for what another copy did since: a project saved
// under the same description, or the very file being saved over changed.
// Only files whose state differs from what this copy knows are read, so the
// look stays short with thousands of projects.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/ParameterCatalogue.h"
#include "window/ProjectState.h"

// What Save's look at the folder found.
enum class FolderChangeStatus {
    None,           // nothing another program did stands in the way
    SavedMeanwhile, // a file another program saved holds the description
    FileChanged,    // the file being saved over is not what this copy loaded
};

struct FolderChange {
    FolderChangeStatus Status = FolderChangeStatus::None;
    QString Path;         // that file
    QString Description;  // the description it holds, or empty
    KnownProjectFile Now; // the file as it is
};

// Looks at the project folder (its path ends in "/") before `description`
// is saved, against what this copy knows of its files; `ownFile` is the
// file name of the entry being saved over, or empty for a new project.
// The window's TakeUpFolderChange makes a change found this copy's
// knowledge: the catalogue takes up the description of the newer file
// (unless another entry has it), and a save over that file compares with
// it from now on.
// names.Listed, when given, takes the folder's names that could be a new
// file's (ProjectNames::CouldBeNewFileName with names.Highest).
struct NamesAbove {
    int32_t Highest = 0;
    std::vector<std::u16string>* Listed = nullptr;
    // Adds the name (its bytes as the file system has them) to Listed when
    // it could be a new file's.
    void Take(QByteArrayView name) const;
};
FolderChange CheckFolderBeforeSave(const QString& folder, const ProjectState& projects, const Catalogue& catalogue,
                                   const QString& description, const QString& ownFile, NamesAbove names = {});

// What the user is told; nothing was written.
QString FolderChangeText(const FolderChange& change, const QString& description);

// What Save's look and write under the folder's lock came to: a change
// another program made (nothing was written then), or the write's outcome
// (its box not shown yet).
struct SaveAttempt {
    FolderChange Change;
    ProjectWriteOutcome Write;
};
