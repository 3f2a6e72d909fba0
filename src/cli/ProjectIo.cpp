#include "cli/ProjectIo.h"

#include "core/model/SetupImage.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"
#include "io/ProjectText.h"

ProjectLoadOutcome LoadProjectFile(const QString& path, const Catalogue& catalogue)
{
    const ProjectReadOutcome read = ReadProjectImage(path, DefaultImage(catalogue));
    ProjectLoadOutcome outcome;
    switch (read.Status) {
    case ProjectReadStatus::Read:
        outcome.Status = ProjectLoadStatus::Loaded;
        outcome.Image = read.Image;
        return outcome;
    case ProjectReadStatus::Unreadable:
        outcome.Status = ProjectLoadStatus::Unreadable;
        break;
    case ProjectReadStatus::Unparsable:
        outcome.Status = ProjectLoadStatus::Unparsable;
        break;
    }
    outcome.Reason = ProjectReadErrorLine(path, read);
    return outcome;
}

ProjectSaveOutcome SaveProjectFile(const QString& path, const ImageWords& image, WriteMode mode)
{
    ProjectSaveOutcome outcome = SaveProject(path, image, mode);
    switch (outcome.Status) {
    case ProjectSaveStatus::Saved:
        break;
    case ProjectSaveStatus::DiskFull:
        outcome.Reason = QStringLiteral("The disk is full: %1 is not written (only %2 bytes are free there)")
                             .arg(DisplayPath(path))
                             .arg(outcome.Free);
        break;
    case ProjectSaveStatus::NameTaken:
        outcome.Reason = QStringLiteral("Error writing %1: the name was taken meanwhile").arg(DisplayPath(path));
        break;
    case ProjectSaveStatus::Failed: {
        const FileWriteOutcome& file = outcome.File;
        if (mode == WriteMode::CreateNew) {
            // There was no file of that name to keep or damage.
            outcome.Reason = QStringLiteral("Error writing %1: %2").arg(DisplayPath(path), file.Reason);
            break;
        }
        outcome.Reason =
            QStringLiteral("%1 %2: %3; %4")
                .arg(IsDiskFull(file) ? QStringLiteral("The disk is full, writing") : QStringLiteral("Error writing"),
                     DisplayPath(path), file.Reason,
                     file.NotRegular ? QStringLiteral("it is left as it is")
                     : file.OldKept  ? QStringLiteral("the file is as it was before")
                                     : QStringLiteral("the file may be damaged"));
        break;
    }
    }
    return outcome;
}
