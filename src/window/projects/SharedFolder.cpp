#include "window/projects/SharedFolder.h"

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "window/projects/ProjectFiles.h"

// The description a project file holds, read without a word to the user
// (another program's file may be anything); empty when it has none or
// cannot be read or parsed.
QString TMVQ40Setup::DescriptionIn(const FileReadOutcome& file) const
{
    if (file.Status != FileReadStatus::Read)
        return {};
    ImageWords image = DefaultImage(Model.Settings);
    if (!IntelHex::ApplyText(std::string_view(file.Bytes.constData(), size_t(file.Bytes.size())), image))
        return {};
    return DescriptionText(image);
}

// The entry whose file has this name, or -1.
int TMVQ40Setup::EntryOfFile(const QString& name) const
{
    const DescriptionComboBox* box = ui->CmbBoxDescription;
    for (int i = 0; i < box->count(); ++i)
        if (ProjectFileOf(i) == name)
            return i;
    return -1;
}

FolderChange TMVQ40Setup::CheckFolderBeforeSave(const QString& description, int edited)
{
    const QString ownFile = edited >= 0 ? ProjectFileOf(edited) : QString();
    // The file saved over must still be the one this copy loaded.
    if (!ownFile.isEmpty()) {
        const QString path = ProgramDirectory + ownFile;
        const auto known = Projects.Known.constFind(path);
        const FileReadOutcome file = ReadRegularFile(path, MaxProjectFileSize);
        const KnownProjectFile now = KnownFileOf(path, file);
        if (known != Projects.Known.cend() && !SameContent(*known, now))
            return {FolderChange::FileChanged, path, DescriptionIn(file), now};
    }
    // A project saved meanwhile under the description: only files this copy
    // has not seen as they are now can hold one.
    const std::u16string wanted = description.toStdU16String();
    for (const QString& name : FolderEntries(ProgramDirectory).value_or(QStringList())) {
        if (!IsProjectFileName(name) || name == ownFile)
            continue;
        const QString path = ProgramDirectory + name;
        const auto known = Projects.Known.constFind(path);
        if (known != Projects.Known.cend() && SameFileState(known->Info, InfoOf(path)))
            continue;
        const FileReadOutcome file = ReadRegularFile(path, MaxProjectFileSize);
        const QString found = DescriptionIn(file);
        if (!found.isEmpty() && ProjectNames::SameDescription(found.toStdU16String(), wanted))
            return {FolderChange::SavedMeanwhile, path, found, KnownFileOf(path, file)};
    }
    return {};
}

void TMVQ40Setup::TakeUpFolderChange(const FolderChange& change, int edited)
{
    if (change.Result == FolderChange::None)
        return;
    Projects.Known.insert(change.Path, change.Now);
    if (change.Description.isEmpty())
        return;
    const QString name = FileNamePart(change.Path);
    const int entry = change.Result == FolderChange::FileChanged ? edited : EntryOfFile(name);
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
    if (change.Result == FolderChange::SavedMeanwhile)
        return QStringLiteral("Description \"") + description +
               QStringLiteral("\" is used by another project   \r\n\r\n") + path +
               QStringLiteral("\r\nwas saved by another program meanwhile. Nothing is written.\r\n");
    return QStringLiteral("The project file\r\n") + path +
           QStringLiteral("\r\nwas changed by another program since it was loaded. Nothing is written.\r\n\r\n"
                          "Cancel shows the project as the file holds it now; Save replaces it with the "
                          "settings shown.\r\n");
}
