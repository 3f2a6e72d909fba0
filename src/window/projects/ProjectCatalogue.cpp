// The catalogue of saved projects: descriptions in CmbBoxDescription, each
// with the position of its file in ProjectFileNames.
#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/ProjectScan.h"
#include "io/ProjectText.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "window/projects/ProjectFiles.h"

void TMVQ40Setup::ScanProjects()
{
    // Every entry named *.DHX in any letter case, files or not, in the
    // order in which the file system lists them; names as the file system
    // has them, UTF-8 or not; the listing tells which are regular files,
    // so that those are opened without a look of their own first.
    FolderListing listing;
    listing.List(ProgramDirectory);
    listing.KeepOnly([](QByteArrayView name) { return IsProjectFileName(name); });
    const size_t count = listing.size();
    // The descriptions are queued and put into the sorted list once, at
    // the end (where the list would have put each one), instead of a
    // search and a move of the list for every file; the box finds a queued
    // description at once, so a conflict is told as the file comes.
    // Window messages run every few milliseconds, between files as within
    // them.
    DescriptionComboBox* box = ui->CmbBoxDescription;
    Projects.ScanBreathNs = MonotonicNs();
    // Room for every file at once: storage that grows by doubling holds
    // the old and the new copy for a moment, and the peak counts.
    ProjectFileNames.reserve(ProjectFileNames.size() + qsizetype(count));
    Projects.Known.reserve(Projects.Known.size() + count);
    box->reserve(int(count));
    const ImageWords defaults = DefaultImage(Model.Settings);
    const QString noDescription = DescriptionText(defaults);
    {
        // The files are opened, read and parsed a little ahead on threads
        // of the scan's own; each is taken here in the listing's order,
        // the user told of it and the window left as if it had read the
        // file itself. While a file is not there yet, messages run.
        ProjectScan scan(ProgramDirectory, std::move(listing), defaults, ProjectScan::ThreadsFor(count));
        for (size_t i = 0; i < count; ++i) {
            std::optional<ScannedProject> scanned;
            while (!(scanned = scan.Take(Projects.ScanBreathNs + ScanBreathIntervalNs - MonotonicNs())))
                BreatheEvery(Projects.ScanBreathNs, ScanBreathIntervalNs);
            const QByteArrayView nameBytes = scan.Listing().NameAt(i);
            const QString name = PathFromBytes(nameBytes);
            const QString path = ProgramDirectory + name;
            ProjectImage = defaults;
            Projects.Known.insert(nameBytes, {scanned->State, scanned->ContentHash});
            const ProjectReadStatus result = TakeProjectRead(path, scanned->Read);
            const QString& description = result == ProjectReadStatus::Read ? scanned->Read.Description : noDescription;
            Projects.CountNumberOf(name);
            BreatheEvery(Projects.ScanBreathNs, ScanBreathIntervalNs);
            if (description.isEmpty()) {
                if (result != ProjectReadStatus::Unparsable)
                    ErrorBox(QStringLiteral("No Description found in file:\r\n") + DisplayPath(path) +
                             QStringLiteral("\r\n"));
                continue;
            }
            const int holder = box->filePositionOf(description);
            if (holder >= 0) {
                ErrorBox(QStringLiteral("Description \"") + description + QStringLiteral("\" conflict in files:\r\n") +
                         DisplayPath(ProgramDirectory + ProjectFileNames.value(holder)) + QStringLiteral("\r\n") +
                         DisplayPath(path) + QStringLiteral("\r\n"));
                continue;
            }
            ProjectFileNames.append(nameBytes);
            box->queueSorted(description, int(ProjectFileNames.size() - 1));
        }
    }
    box->insertQueued([this] { BreatheEvery(Projects.ScanBreathNs, ScanBreathIntervalNs); });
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
    ProjectFileNames.append(fileName);
    ui->CmbBoxDescription->addSorted(description, int(ProjectFileNames.size() - 1));
}

void TMVQ40Setup::RenameProject(int position, const QString& description)
{
    if (position >= 0 && position < ui->CmbBoxDescription->count())
        ui->CmbBoxDescription->renameItem(position, description);
}

void TMVQ40Setup::TakeUpAddedProjects()
{
    // Projects another program saved while this copy runs (another copy's
    // Save, an import) join the list under the rules of the start-up scan.
    for (const AddedProject& added : Projects.TakeAddedFiles(ProgramDirectory, Model.Settings))
        AddProject(added.Description, PathFromBytes(added.Name));
}
