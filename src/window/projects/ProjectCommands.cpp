// The project commands: choosing a description, New, Edit, Cancel, Save.
#include <algorithm>
#include <cerrno>

#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/FolderLock.h"
#include "io/ProgramFolder.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "window/DescriptionComboBox.h"
#include "window/MVQ40a.h"
#include "window/projects/ProjectFiles.h"
#include "window/projects/SharedFolder.h"

namespace
{

// Whether a text comes after a single blank in character order: not empty,
// not the blank itself, not beginning with a control character.
bool AfterBlank(const QString& text)
{
    return QString::compare(text, QStringLiteral(" "), Qt::CaseSensitive) > 0;
}

} // namespace

// The name and number of the next new project's file (the catalogue's
// NextFile), so that a new project never replaces a file.
ProjectNames::NewFile TMVQ40Setup::NextProjectFile(const std::vector<std::u16string>* listed) const
{
    return Projects.NextFile(ProgramDirectory, listed);
}

// The name of a new project's file, with the catalogue's highest number
// raised to its number.
QString TMVQ40Setup::NewProjectFileName(const std::vector<std::u16string>* listed)
{
    const ProjectNames::NewFile file = NextProjectFile(listed);
    Projects.Highest = file.Number;
    return QString::fromStdU16String(file.Name);
}

// New and Edit: the settings shown become changeable, the description box
// a field for typing, and the description shown is kept to find the
// project again.
void TMVQ40Setup::BeginChange(::ScreenState state, const QString& status)
{
    ScreenState = state;
    ShowChangeStatus(status);
    UpdateControlStates();
    SavedDescription = DescriptionBox()->currentText().left(DescriptionComboBox::MaxDescriptionLength);
    DescriptionBox()->setMode(DescriptionComboBox::EntryMode);
    CmbBoxDescriptionChange();
}

void TMVQ40Setup::ShowSetupImage()
{
    RefreshDataView();
    DecodeSetupImage();
    CheckSettings();
    RefreshTitle();
    UpdateControlStates();
    ControlsMasterChange();
}

void TMVQ40Setup::CmbBoxDescriptionChange()
{
    DescriptionComboBox* box = DescriptionBox();
    const int selected = box->mode() == DescriptionComboBox::ListMode ? box->currentIndex() : -1;
    if (!ProjectFileOf(selected).isEmpty()) {
        ClearDifferenceMarks();
        LoadProjectImage(selected);
        Model.Pages.Image() = ProjectImage;
        ShowSetupImage();
        return;
    }
    CurrentProjectFile.clear();
    SetDescriptionText(Model.Pages.Image(), box->currentText());
    RefreshDataView();
    RefreshTitle();
    UpdateControlStates();
    ControlsMasterChange();
}

void TMVQ40Setup::ButtonProjectNewClick()
{
    BeginChange(ScreenState::NewProject, QStringLiteral("New project"));
    DescriptionBox()->setFocus();
}

void TMVQ40Setup::ButtonProjectEditClick()
{
    BeginChange(ScreenState::EditProject, QStringLiteral("Edit project"));
    FocusFirstSetting();
}

void TMVQ40Setup::ButtonProjectCancelClick()
{
    DescriptionComboBox* box = DescriptionBox();
    ScreenState = ScreenState::CancellingEdit;
    ShowChangeStatus(QString());
    UpdateControlStates();
    box->setMode(DescriptionComboBox::ListMode);
    if (AfterBlank(SavedDescription))
        box->setCurrentIndex(FindProject(SavedDescription));
    if (box->currentIndex() < 0 && box->count() > 0)
        box->setCurrentIndex(0);
    ScreenState = ScreenState::ViewProject;
    UpdateControlStates();
    CmbBoxDescriptionChange();
    ControlsMasterChange();
    box->setFocus();
}

bool TMVQ40Setup::SaveAllowed(const QString& description, int edited)
{
    const int holder = FindProject(description);
    switch (ProjectNames::CheckSave(description.toStdU16String(), holder, edited, SettingsInvalid)) {
    case ProjectNames::SaveCheck::NoDescription:
        ErrorBox(QStringLiteral("No project Description entered   \r\n"));
        return false;
    case ProjectNames::SaveCheck::DescriptionTaken:
        // The details name the project's file, so that the user can find it.
        ErrorBox(QStringLiteral("Description \"") + description +
                     QStringLiteral("\" is used by another project   \r\n"),
                 HolderDetails(ProjectFileOf(holder)));
        return false;
    case ProjectNames::SaveCheck::SettingsInvalid:
        ErrorBox(SettingsErrorText);
        return false;
    case ProjectNames::SaveCheck::Ready:
        break;
    }
    return true;
}

QString TMVQ40Setup::HolderDetails(const QString& file) const
{
    if (file.isEmpty())
        return {};
    return QStringLiteral("The project is saved in the file\r\n") + DisplayPath(ProgramDirectory + file) +
           QStringLiteral("\r\n");
}

void TMVQ40Setup::ResumeAfterFailedSave(::ScreenState before, int32_t highestBefore)
{
    ScreenState = before;
    CurrentProjectFile.clear();
    Projects.Highest = highestBefore;
    RefreshTitle();
    ShowChangeStatus(before == ScreenState::EditProject ? QStringLiteral("Edit project")
                                                        : QStringLiteral("New project"));
    UpdateControlStates();
    DescriptionBox()->setFocus();
}

SaveAttempt TMVQ40Setup::SaveUnderFolderLock(const QString& description, int edited, bool editing)
{
    // An import, a set or another copy's Save into the folder waits until
    // this look and write are done, and this one waits for them: no two
    // take one description or one new name.
    const FolderLock lock(ProgramDirectory);
    SaveAttempt attempt;
    const QString ownFile = editing && edited >= 0 ? ProjectFileOf(edited) : QString();
    // The look at the folder also gives the names that a new file's name
    // must not be (NextProjectFile), so that the folder is listed once.
    std::vector<std::u16string> listed;
    attempt.Change = CheckFolderBeforeSave(ProgramDirectory, Projects, Model.Settings, description, ownFile,
                                           {Projects.Highest, &listed});
    if (attempt.Change.Status != FolderChangeStatus::None)
        return attempt;
    if (!ownFile.isEmpty()) {
        // The project's own file is written again under its name.
        CurrentProjectFile = ownFile;
        attempt.Write = WriteProjectFileQuietly(ProgramDirectory + ownFile);
        if (attempt.Write.Status == ProjectWriteStatus::Written)
            RenameProject(edited, description);
        return attempt;
    }
    // A program that does not take the lock may take the chosen name
    // meanwhile: the next one is tried, the folder listed afresh.
    QString name;
    for (int tries = 0; tries < 1000; ++tries) {
        name = CurrentProjectFile = NewProjectFileName(tries == 0 ? &listed : nullptr);
        attempt.Write = WriteProjectFileQuietly(ProgramDirectory + name, true);
        if (attempt.Write.Status != ProjectWriteStatus::NameTaken)
            break;
    }
    if (attempt.Write.Status == ProjectWriteStatus::NameTaken)
        attempt.Write = {ProjectWriteStatus::NotWritten,
                         SaveFailureText(WriteErrorText, ProgramDirectory + name, SystemReason(EEXIST),
                                         QStringLiteral("The project is not saved."))};
    if (attempt.Write.Status == ProjectWriteStatus::Written)
        AddProject(description, name);
    return attempt;
}

void TMVQ40Setup::ButtonProjectSaveClick()
{
    DescriptionComboBox* box = DescriptionBox();
    const QString text = QString::fromStdU16String(ProjectNames::CleanDescription(
        box->currentText().left(DescriptionComboBox::MaxDescriptionLength).toStdU16String()));
    box->setEditText(text);
    CmbBoxDescriptionChange();
    CheckSettings();
    const bool editing = ScreenState == ScreenState::EditProject;
    const int edited = editing ? FindProject(SavedDescription) : -1;
    if (!SaveAllowed(text, edited))
        return;

    ShowChangeStatus(QStringLiteral("Saving project to file"));
    const ::ScreenState before = ScreenState;
    ScreenState = ScreenState::SavingProject;
    UpdateControlStates();
    // A save that writes nothing leaves the window as it was before Save,
    // so that the user can fix what stood in the way and save again.
    const int32_t highestBefore = Projects.Highest;
    const SaveAttempt attempt = SaveUnderFolderLock(text, edited, editing);
    if (attempt.Change.Status != FolderChangeStatus::None) {
        ResumeAfterFailedSave(before, highestBefore);
        TakeUpFolderChange(attempt.Change, edited);
        ErrorBox(FolderChangeText(attempt.Change, text));
        return;
    }
    ShowWriteOutcome(attempt.Write);
    if (attempt.Write.Status != ProjectWriteStatus::Written)
        ResumeAfterFailedSave(before, highestBefore);
    else
        ShowSavedProject(text);
}

void TMVQ40Setup::ShowSavedProject(const QString& description)
{
    DescriptionComboBox* box = DescriptionBox();
    box->setMode(DescriptionComboBox::ListMode);
    box->setCurrentIndex(FindProject(description));
    if (box->currentIndex() < 0 && box->count() > 0)
        box->setCurrentIndex(0);
    ScreenState = ScreenState::ViewProject;
    UpdateControlStates();
    ShowChangeStatus(QString());
    CmbBoxDescriptionChange();
    box->setFocus();
}
