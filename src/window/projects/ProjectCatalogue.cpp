// The catalogue of saved projects: descriptions in CmbBoxDescription, each
// with the position of its file in ProjectFileNames.
#include <unordered_set>

#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProjectText.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

void TMVQ40Setup::ScanProjects()
{
    // Every entry named *.DHX in any letter case, files or not, in the
    // order in which the file system lists them; names as the file system
    // has them, UTF-8 or not.
    QStringList names = FolderEntries(ProgramDirectory).value_or(QStringList());
    names.removeIf([](const QString& name) { return !IsProjectFileName(name); });
    // The catalogued descriptions by key, so that telling a new description
    // from a conflicting one takes one look-up, not a pass over the list,
    // which made the scan quadratic (10,000 projects took 13 s).
    std::unordered_set<std::u16string> known;
    for (int i = 0; i < ui->CmbBoxDescription->count(); ++i)
        known.insert(ProjectNames::DescriptionKey(ui->CmbBoxDescription->itemText(i).toStdU16String()));
    for (const QString& name : names) {
        const QString path = ProgramDirectory + name;
        const ProjectReadStatus result = ReadProjectFile(path);
        const QString description = DescriptionText(ProjectImage);
        const int32_t number = ProjectNames::FileNumberOf(name.toStdU16String());
        Projects.HighestFileNumber = std::max(Projects.HighestFileNumber, number);
        if (description.isEmpty()) {
            if (result != ProjectReadStatus::Unparsable)
                ErrorBox(QStringLiteral("No Description found in file:\r\n") + DisplayPath(path) +
                         QStringLiteral("\r\n"));
            continue;
        }
        std::u16string key = ProjectNames::DescriptionKey(description.toStdU16String());
        if (known.count(key)) {
            const int found = FindProject(description);
            ErrorBox(QStringLiteral("Description \"") + description + QStringLiteral("\" conflict in files:\r\n") +
                     DisplayPath(ProgramDirectory + ProjectFileOf(found)) + QStringLiteral("\r\n") + DisplayPath(path) +
                     QStringLiteral("\r\n"));
            continue;
        }
        known.insert(std::move(key));
        AddProject(description, name);
        HighestProjectNumber = std::max(HighestProjectNumber, number);
    }
}

int TMVQ40Setup::FindProject(const QString& description) const
{
    const std::u16string wanted = description.toStdU16String();
    for (int i = 0; i < ui->CmbBoxDescription->count(); ++i)
        if (ProjectNames::SameDescription(ui->CmbBoxDescription->itemText(i).toStdU16String(), wanted))
            return i;
    return -1;
}

int TMVQ40Setup::ProjectCount() const
{
    return ui->CmbBoxDescription->count();
}

QString TMVQ40Setup::ProjectFileOf(int position) const
{
    const int file = ui->CmbBoxDescription->filePositionAt(position);
    if (file < 0 || file >= ProjectFileNames.size())
        return {};
    return ProjectFileNames[file];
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
