// Project files for the command line: the same records the window reads
// and writes (core/project/IntelHex.h), the same bounded read of regular
// files and the same writer (workbench/ProjectWriter.h), without the
// window's boxes. Qt Core only.
#pragma once

#include <QString>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "workbench/ProjectWriter.h"

enum class ProjectLoadStatus {
    Loaded,     // Image holds the file's settings
    Unreadable, // the file could not be read
    Unparsable, // a line broke a rule of the records
};

struct ProjectLoadOutcome {
    ProjectLoadStatus Status = ProjectLoadStatus::Unreadable;
    // For Loaded: the default image of the catalogue with the words the
    // file carries, as the window's project image holds it.
    ImageWords Image{};
    // Otherwise: the message for the user, on one line (the reader's
    // message and the system's reason).
    QString Reason;
};

ProjectLoadOutcome LoadProjectFile(const QString& path, const Catalogue& catalogue);

// Writes the image as the window's Save does, byte for byte, in `mode`. Not
// Saved: Reason holds the one line for the user, saying what the disk holds
// now (the old file is as it was unless it says otherwise).
ProjectSaveOutcome SaveProjectFile(const QString& path, const ImageWords& image, WriteMode mode = WriteMode::Replace);
