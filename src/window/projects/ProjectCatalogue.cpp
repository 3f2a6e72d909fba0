// The window's side of the catalogue of saved projects (Projects, whose
// entries CmbBoxDescription shows): the start-up scan with its boxes, the
// entries looked up, loaded, added and renamed.
#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/ProjectText.h"
#include "window/DescriptionComboBox.h"
#include "window/MVQ40a.h"
#include "window/projects/ProjectFiles.h"

void TMVQ40Setup::ScanProjects()
{
    // The descriptions are queued and put into the sorted list once, at
    // the end (where the list would have put each one), instead of a
    // search and a move of the list for every file; the list finds a
    // queued description at once, so a conflict is told as the file comes.
    // Window messages run every few milliseconds, between files as within
    // them.
    Projects.ScanBreathNs = MonotonicNs();
    const auto breathe = [this] { BreatheEvery(Projects.ScanBreathNs, ScanBreathIntervalNs); };
    ScanHooks taker;
    taker.Breathe = breathe;
    taker.WaitNs = [this] { return Projects.ScanBreathNs + ScanBreathIntervalNs - MonotonicNs(); };
    const ImageWords defaults = DefaultImage(Model.Settings);
    taker.Take = [this, &defaults](const QString& path, const ProjectReadOutcome& read) {
        ProjectImage = defaults;
        return TakeProjectRead(path, read);
    };
    taker.NoDescription = [this](const QString& path) {
        ErrorBox(QStringLiteral("No Description found in file:\r\n") + DisplayPath(path) + QStringLiteral("\r\n"));
    };
    taker.Conflict = [this](const QString& description, const QString& holderPath, const QString& path) {
        ErrorBox(QStringLiteral("Description \"") + description + QStringLiteral("\" conflict in files:\r\n") +
                 DisplayPath(holderPath) + QStringLiteral("\r\n") + DisplayPath(path) + QStringLiteral("\r\n"));
    };
    Projects.Scan(ProgramDirectory, defaults, taker);
    DescriptionBox()->insertQueued(breathe);
    Projects.ScanBreathNs = -1;
}

int TMVQ40Setup::FindProject(const QString& description) const
{
    return Projects.Find(description);
}

int TMVQ40Setup::ProjectCount() const
{
    return Projects.Count();
}

QString TMVQ40Setup::ProjectFileOf(int position) const
{
    return Projects.FileOfRow(position);
}

void TMVQ40Setup::LoadProjectImage(int position)
{
    CurrentProjectFile = ProjectFileOf(position);
    if (CurrentProjectFile.isEmpty()) {
        // No file: nothing to read, the project image holds the defaults.
        LoadDefaultProjectImage();
        return;
    }
    ReadProjectFile(ProgramDirectory + CurrentProjectFile);
}

void TMVQ40Setup::AddProject(const QString& description, const QString& fileName)
{
    Projects.Files.append(fileName);
    DescriptionBox()->addSorted(description, int(Projects.Files.size() - 1));
}

void TMVQ40Setup::RenameProject(int position, const QString& description)
{
    if (position >= 0 && position < DescriptionBox()->count())
        DescriptionBox()->renameItem(position, description);
}

void TMVQ40Setup::TakeUpAddedProjects()
{
    // Projects another program saved while this copy runs (another copy's
    // Save, an import) join the list under the rules of the start-up scan.
    // The selection and a typed text stay.
    if (!Projects.TakeAddedFiles(ProgramDirectory, Model.Settings).empty())
        DescriptionBox()->insertQueued();
}
