// Project files of the window: writing the pages' image, reading a file into
// the ProjectImage.
#include "window/projects/ProjectFiles.h"

#include <time.h>

#include <algorithm>
#include <limits>

#include "io/ProjectFile.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "window/DescriptionComboBox.h"
#include "window/MVQ40a.h"
#include "workbench/ProjectWriter.h"

const QString WriteErrorText = QStringLiteral("Error writing to disk\r\n");

namespace
{

const QString DiskFullText = QStringLiteral("The disk is full.\r\n\r\n");

QString ConsequenceOf(bool existed, bool oldKept)
{
    if (!existed)
        return QStringLiteral("The project is not saved.");
    if (oldKept)
        return QStringLiteral("The project is not saved; the file still holds it as saved before.");
    return QStringLiteral("The project is not saved, and the file may be damaged.");
}

// Free bytes where the folder's files go: the environment's answer, or the
// folder's own file system; -1 when that cannot be known.
int64_t FreeSpaceOf(const Environment& env, const QString& folder)
{
    return env.FreeSpace ? env.FreeSpace(folder) : FreeBytes(folder);
}

} // namespace

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void BreatheEvery(int64_t& lastNs, int64_t intervalNs)
{
    const int64_t now = MonotonicNs();
    if (now - lastNs < intervalNs)
        return;
    TMVQ40Setup::ProcessMessages();
    lastNs = MonotonicNs();
}

QString SaveFailureText(const QString& headline, const QString& path, const QString& reason, const QString& consequence)
{
    return headline + DisplayPath(path) + QStringLiteral("\r\n") + reason + QStringLiteral("\r\n\r\n") + consequence +
           QStringLiteral("\r\n");
}

void TMVQ40Setup::InitProjects()
{
    // The description box shows the catalogue's entries.
    DescriptionBox()->showList(Projects.Descriptions());
    connect(DescriptionBox(), &DescriptionComboBox::listAboutToShow, this, &TMVQ40Setup::TakeUpAddedProjects);
}

ProjectWriteStatus TMVQ40Setup::WriteProjectFile(const QString& path, bool newFile)
{
    const ProjectWriteOutcome written = WriteProjectFileQuietly(path, newFile);
    ShowWriteOutcome(written);
    return written.Status;
}

void TMVQ40Setup::ShowWriteOutcome(const ProjectWriteOutcome& written)
{
    if (written.Status == ProjectWriteStatus::Written)
        InfoBox(QStringLiteral("All data is written to disk.\r\n"));
    else if (written.Status == ProjectWriteStatus::NotWritten)
        ErrorBox(written.Message);
}

ProjectWriteOutcome TMVQ40Setup::WriteProjectFileQuietly(const QString& path, bool newFile)
{
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    ProcessMessages();
    const bool existed = !newFile && InfoOf(path).Exists;
    // The disk's own free space is asked before each record; the window
    // stays alive between records.
    const ProjectSaveOutcome saved =
        SaveProject(path, Model.Pages.Image(), newFile ? WriteMode::CreateNew : WriteMode::Replace,
                    {[&] { return FreeSpaceOf(Env, folder); }, [] { ProcessMessages(); }});
    switch (saved.Status) {
    case ProjectSaveStatus::Saved:
        break;
    case ProjectSaveStatus::NameTaken:
        return {ProjectWriteStatus::NameTaken, {}};
    case ProjectSaveStatus::DiskFull:
        return {ProjectWriteStatus::NotWritten,
                SaveFailureText(DiskFullText, path, QStringLiteral("Only %1 bytes are free there.").arg(saved.Free),
                                ConsequenceOf(existed, true))};
    case ProjectSaveStatus::Failed:
        return {ProjectWriteStatus::NotWritten,
                SaveFailureText(IsDiskFull(saved.File) ? DiskFullText : WriteErrorText, path, saved.File.Reason,
                                ConsequenceOf(existed, saved.File.OldKept))};
    }
    Projects.Known.insert(KnownKey(path), {saved.File.Info, ProjectContentHash(saved.Content)});
    CurrentProjectFile = FileNamePart(path);
    RefreshTitle();
    return {ProjectWriteStatus::Written, {}};
}

ProjectReadStatus TMVQ40Setup::ReadProjectFile(const QString& path, bool listedRegular)
{
    LoadDefaultProjectImage();
    // Window messages handled between lines never see half of the file in
    // the ProjectImage.
    const ProjectReadOutcome read = Projects.ReadFile(
        path, ProjectImage,
        [this] {
            if (Projects.ScanBreathNs < 0)
                ProcessMessages();
            else
                BreatheEvery(Projects.ScanBreathNs, ScanBreathIntervalNs);
        },
        listedRegular);
    return TakeProjectRead(path, read);
}

ProjectReadStatus TMVQ40Setup::TakeProjectRead(const QString& path, const ProjectReadOutcome& read)
{
    if (read.Status == ProjectReadStatus::Unreadable) {
        ErrorBox(ReadErrorHeadline(path) + QStringLiteral("\r\n"), ReadFailureSentence(read.File, MaxProjectFileSize));
        return ProjectReadStatus::Unreadable;
    }
    if (read.Status == ProjectReadStatus::Unparsable) {
        CurrentProjectFile.clear();
        LoadDefaultProjectImage();
        ErrorBox(ParseErrorText(path));
        return ProjectReadStatus::Unparsable;
    }
    ProjectImage = read.Image;
    CurrentProjectFile = FileNamePart(path);
    return ProjectReadStatus::Read;
}
