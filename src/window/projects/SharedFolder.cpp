#include "window/projects/SharedFolder.h"

#include "core/model/SetupImage.h"
#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/ProjectFile.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "window/projects/ProjectFiles.h"

namespace
{

// The description a project file holds, read without a word to the user
// (another program's file may be anything); empty when it has none or
// cannot be read or parsed.
QString DescriptionIn(const Catalogue& catalogue, FileReadOutcome file)
{
    return ParseProjectBytes(std::move(file), DefaultImage(catalogue)).Description;
}

} // namespace

void NamesAbove::Take(QByteArrayView name) const
{
    const std::string_view bytes(name.data(), size_t(name.size()));
    if (Listed && ProjectNames::CouldBeNewFileName(bytes, Highest))
        Listed->emplace_back(bytes.begin(), bytes.end());
}

FolderChange CheckFolderBeforeSave(const QString& folder, const ProjectState& projects, const Catalogue& catalogue,
                                   const QString& description, const QString& ownFile, NamesAbove names)
{
    // The file saved over must still be the one this copy loaded.
    if (!ownFile.isEmpty()) {
        const QString path = folder + ownFile;
        const std::optional<KnownProjectFile> known = projects.Known.find(KnownKey(path));
        const FileReadOutcome file = ReadProjectBytes(path);
        const KnownProjectFile now = KnownFileOf(path, file);
        if (known && !SameContent(*known, now))
            return {FolderChangeStatus::FileChanged, path, DescriptionIn(catalogue, file), now};
    }
    // A project saved meanwhile under the description: only files this copy
    // has not seen as they are now can hold one.
    // Each entry's state is taken from the open folder and compared by its
    // name's bytes, so that thousands of unchanged files cost a look each.
    const std::u16string wanted = description.toStdU16String();
    FolderChange change;
    VisitFolderEntries(folder, [&](const QByteArray& nameBytes, const PathInfo& info) {
        names.Take(nameBytes);
        const std::optional<KnownProjectFile> known = projects.Known.find(nameBytes);
        if (known && SameFileState(known->Info, info))
            return true;
        const QString name = PathFromBytes(nameBytes);
        if (!IsProjectFileName(name) || name == ownFile)
            return true;
        const QString path = folder + name;
        const FileReadOutcome file = ReadProjectBytes(path);
        const QString found = DescriptionIn(catalogue, file);
        if (!found.isEmpty() && ProjectNames::SameDescription(found.toStdU16String(), wanted)) {
            change = {FolderChangeStatus::SavedMeanwhile, path, found, KnownFileOf(path, file)};
            return false;
        }
        return true;
    });
    return change;
}

int TMVQ40Setup::EntryOfFile(const QString& name) const
{
    const DescriptionComboBox* box = ui->CmbBoxDescription;
    for (int i = 0; i < box->count(); ++i)
        if (ProjectFileOf(i) == name)
            return i;
    return -1;
}

void TMVQ40Setup::TakeUpFolderChange(const FolderChange& change, int edited)
{
    if (change.Status == FolderChangeStatus::None)
        return;
    Projects.Known.insert(KnownKey(change.Path), change.Now);
    if (change.Description.isEmpty())
        return;
    const QString name = FileNamePart(change.Path);
    const int entry = change.Status == FolderChangeStatus::FileChanged ? edited : EntryOfFile(name);
    const int holder = FindProject(change.Description);
    if (holder >= 0 && holder != entry)
        return;
    if (entry >= 0) {
        RenameProject(entry, change.Description);
        if (entry == edited)
            SavedDescription = change.Description;
        return;
    }
    AddProject(change.Description, name);
    const int32_t number = ProjectNames::FileNumberOf(name.toStdU16String());
    HighestProjectNumber = std::max(HighestProjectNumber, number);
    Projects.HighestFileNumber = std::max(Projects.HighestFileNumber, number);
}

QString FolderChangeText(const FolderChange& change, const QString& description)
{
    const QString path = DisplayPath(change.Path);
    if (change.Status == FolderChangeStatus::SavedMeanwhile)
        return QStringLiteral("Description \"") + description +
               QStringLiteral("\" is used by another project   \r\n\r\n") + path +
               QStringLiteral("\r\nwas saved by another program meanwhile. Nothing is written.\r\n");
    return QStringLiteral("The project file\r\n") + path +
           QStringLiteral("\r\nwas changed by another program since it was loaded. Nothing is written.\r\n\r\n"
                          "Cancel shows the project as the file holds it now; Save replaces it with the "
                          "settings shown.\r\n");
}
