// The one writer of project files, for the window's Save and the command
// line's read -o, set and import alike: the records of an image are made in
// memory, each line checked against the free space as if the lines before
// it were on the disk already, and the file is written (io/SafeFile.h) only
// once every line fitted, so that no file ever holds part of a project.
// Qt Core.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

#include "core/model/ImageWords.h"
#include "io/SafeFile.h"

enum class ProjectSaveStatus {
    Saved,     // the whole file is on the disk under its name
    DiskFull,  // the records did not fit the free space; nothing is written
    NameTaken, // WriteMode::CreateNew: the name was taken; nothing is written
    Failed,    // the write failed: File says why and what became of the old file
};

struct ProjectSaveOutcome {
    ProjectSaveStatus Status = ProjectSaveStatus::Failed;
    // For DiskFull: the free bytes the last check found (0 at the least).
    int64_t Free = 0;
    // The file's bytes, as written or as they would have been.
    QByteArray Content;
    // The write itself (not for DiskFull): its state, the system's reason,
    // whether the old file is kept.
    FileWriteOutcome File;
    // The reason to tell the user, on one line without an end.
    QString Reason;
};

// What the writer asks of its caller: the free bytes of the folder (before
// each record; -1 when it cannot be known) and a pause between records (the
// window handles its messages there). Either may be left empty: the free
// space is then the folder's own, asked once.
struct ProjectSaveHooks {
    std::function<int64_t()> FreeSpace;
    std::function<void()> BetweenRecords;
};

// The bytes of the project file of an image.
QByteArray ProjectFileContent(const ImageWords& image);

// Writes the project file of `image` at `path` in `mode`.
ProjectSaveOutcome SaveProject(const QString& path, const ImageWords& image, WriteMode mode = WriteMode::Replace,
                               const ProjectSaveHooks& hooks = {});
