// The project commands: choosing a description, New, Edit, Cancel, Save.
#include <algorithm>
#include <cerrno>

#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "window/projects/ProjectFiles.h"
#include "window/projects/SharedFolder.h"

namespace
{

void ShowStatus(Ui::TMVQ40Setup& ui, const QString& change)
{
    ui.LabelStatTxtChange->setText(change);
    ui.NotebookStatus->setCurrentWidget(change.isEmpty() ? ui.Status : ui.Change);
}

// Whether a text comes after a single blank in character order: not empty,
// not the blank itself, not beginning with a control character.
bool AfterBlank(const QString& text)
{
    return QString::compare(text, QStringLiteral(" "), Qt::CaseSensitive) > 0;
}

} // namespace

// The name and number of the next new project's file: above every project
// number and every number the scan saw in a file name, and never the name
// of an entry of the folder in any letter case, so that a new project never
// replaces a file.
ProjectNames::NewFile TMVQ40Setup::NextProjectFile(const std::vector<std::u16string>* listed) const
{
    // Only a name of digits and ".DHX" numbered above the highest can be
    // a letter-case variant of the new name; the rest are left out at
    // once, as their bytes stand.
    const int32_t highest = std::max(HighestProjectNumber, Projects.HighestFileNumber);
    std::vector<std::u16string> names;
    const NamesAbove keep{highest, &names};
    if (listed)
        names = *listed;
    else
        VisitFolderNames(ProgramDirectory, [&keep](QByteArrayView name) { keep.Take(name); });
    for (qsizetype i = 0; i < ProjectFileNames.size(); ++i)
        keep.Take(ProjectFileNames.bytesAt(i));
    return ProjectNames::NewFileName(highest, names);
}

// The name of a new project's file, with HighestProjectNumber raised to its
// number.
QString TMVQ40Setup::NewProjectFileName(const std::vector<std::u16string>* listed)
{
    const ProjectNames::NewFile file = NextProjectFile(listed);
    HighestProjectNumber = file.Number;
    return QString::fromStdU16String(file.Name);
}

// New and Edit: the settings shown become changeable, the description box
// a field for typing, and the description shown is kept to find the
// project again.
void TMVQ40Setup::BeginChange(::ScreenState state, const QString& status)
{
    ScreenState = state;
    ShowStatus(*ui, status);
    UpdateControlStates();
    SavedDescription = ui->CmbBoxDescription->currentText().left(DescriptionComboBox::MaxDescriptionLength);
    ui->CmbBoxDescription->setMode(DescriptionComboBox::EntryMode);
    CmbBoxDescriptionChange();
}

void TMVQ40Setup::CmbBoxDescriptionChange()
{
    DescriptionComboBox* box = ui->CmbBoxDescription;
    const int selected = box->mode() == DescriptionComboBox::ListMode ? box->currentIndex() : -1;
    if (!ProjectFileOf(selected).isEmpty()) {
        ClearDifferenceMarks();
        LoadProjectImage(selected);
        SetupImage = ProjectImage;
        RefreshDataView();
        DecodeSetupImage();
        CheckSettings();
        RefreshTitle();
        UpdateControlStates();
        ControlsMasterChange();
        return;
    }
    CurrentProjectFile.clear();
    SetDescriptionText(SetupImage, box->currentText());
    RefreshDataView();
    RefreshTitle();
    UpdateControlStates();
    ControlsMasterChange();
}

void TMVQ40Setup::ButtonProjectNewClick()
{
    BeginChange(ScreenState::NewProject, QStringLiteral("New project"));
    ui->CmbBoxDescription->setFocus();
}

void TMVQ40Setup::ButtonProjectEditClick()
{
    BeginChange(ScreenState::EditProject, QStringLiteral("Edit project"));
    ui->CmbBoxVoltNom->setFocus();
}

void TMVQ40Setup::ButtonProjectCancelClick()
{
    DescriptionComboBox* box = ui->CmbBoxDescription;
    ScreenState = ScreenState::CancellingEdit;
    ShowStatus(*ui, QString());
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

void TMVQ40Setup::ButtonProjectSaveClick()
{
    DescriptionComboBox* box = ui->CmbBoxDescription;
    const QString text = QString::fromStdU16String(ProjectNames::CleanDescription(
        box->currentText().left(DescriptionComboBox::MaxDescriptionLength).toStdU16String()));
    box->setEditText(text);
    CmbBoxDescriptionChange();
    CheckSettings();

    const bool editing = ScreenState == ScreenState::EditProject;
    const int edited = editing ? FindProject(SavedDescription) : -1;
    switch (ProjectNames::CheckSave(text.toStdU16String(), FindProject(text), edited, SettingsInvalid)) {
    case ProjectNames::SaveCheck::NoDescription:
        ErrorBox(QStringLiteral("No project Description entered   \r\n"));
        return;
    case ProjectNames::SaveCheck::DescriptionTaken:
        ErrorBox(QStringLiteral("Description \"") + text + QStringLiteral("\" is used by another project   \r\n"));
        return;
    case ProjectNames::SaveCheck::SettingsInvalid:
        ErrorBox(SettingsErrorText);
        return;
    case ProjectNames::SaveCheck::Ready:
        break;
    }

    ShowStatus(*ui, QStringLiteral("Saving project to file"));
    const ::ScreenState before = ScreenState;
    ScreenState = ScreenState::SavingProject;
    UpdateControlStates();
    // A save that writes nothing leaves the window as it was before Save,
    // so that the user can fix what stood in the way and save again.
    const int32_t highestBefore = HighestProjectNumber;
    const auto resume = [&]() {
        ScreenState = before;
        CurrentProjectFile.clear();
        HighestProjectNumber = highestBefore;
        RefreshTitle();
        ShowStatus(*ui,
                   before == ScreenState::EditProject ? QStringLiteral("Edit project") : QStringLiteral("New project"));
        UpdateControlStates();
        box->setFocus();
    };
    const QString ownFile = editing && edited >= 0 ? ProjectFileOf(edited) : QString();
    // The look at the folder also gives the names that a new file's name
    // must not be (NextProjectFile), so that the folder is listed once.
    std::vector<std::u16string> listed;
    const FolderChange change =
        CheckFolderBeforeSave(ProgramDirectory, Projects, Model.Settings, text, ownFile,
                              {std::max(HighestProjectNumber, Projects.HighestFileNumber), &listed});
    if (change.Status != FolderChangeStatus::None) {
        resume();
        TakeUpFolderChange(change, edited);
        ErrorBox(FolderChangeText(change, text));
        return;
    }
    ProjectWriteStatus written = ProjectWriteStatus::NotWritten;
    if (editing && !ProjectFileOf(edited).isEmpty()) {
        // The project's own file is written again under its name.
        CurrentProjectFile = ProjectFileOf(edited);
        written = WriteProjectFile(ProgramDirectory + CurrentProjectFile);
        if (written == ProjectWriteStatus::Written)
            RenameProject(edited, text);
    } else {
        // Another copy of the program may take the chosen name meanwhile:
        // the next one is tried.
        QString name;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // After a name was taken, the folder is listed afresh.
            name = NewProjectFileName(attempt == 0 ? &listed : nullptr);
            CurrentProjectFile = name;
            written = WriteProjectFile(ProgramDirectory + name, true);
            if (written != ProjectWriteStatus::NameTaken)
                break;
        }
        if (written == ProjectWriteStatus::NameTaken)
            ErrorBox(SaveFailureText(WriteErrorText, ProgramDirectory + name, SystemReason(EEXIST),
                                     QStringLiteral("The project is not saved.")));
        if (written == ProjectWriteStatus::Written)
            AddProject(text, name);
    }
    if (written != ProjectWriteStatus::Written) {
        resume();
        return;
    }

    box->setMode(DescriptionComboBox::ListMode);
    box->setCurrentIndex(FindProject(text));
    if (box->currentIndex() < 0 && box->count() > 0)
        box->setCurrentIndex(0);
    ScreenState = ScreenState::ViewProject;
    UpdateControlStates();
    ShowStatus(*ui, QString());
    CmbBoxDescriptionChange();
    box->setFocus();
}
