// The project commands: choosing a description, New, Edit, Cancel, Save.
#include <cerrno>

#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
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

// The name of a new project's file, with HighestProjectNumber raised to its
// number: above every project number and every number the scan saw in a
// file name, and never the name of an entry of the folder in any letter
// case, so that a new project never replaces a file.
QString NewProjectFileName(TMVQ40Setup& w)
{
    QStringList present = FolderEntries(w.ProgramDirectory).value_or(QStringList());
    present += w.ProjectFileNames;
    std::vector<std::u16string> names;
    names.reserve(size_t(present.size()));
    for (const QString& entry : present)
        names.push_back(entry.toStdU16String());
    const ProjectNames::NewFile file =
        ProjectNames::NewFileName(std::max(w.HighestProjectNumber, w.Projects.HighestFileNumber), names);
    w.HighestProjectNumber = file.Number;
    return QString::fromStdU16String(file.Name);
}

// New and Edit: the settings shown become changeable, the description box
// a field for typing, and the description shown is kept to find the
// project again.
void BeginChange(TMVQ40Setup& w, ScreenState state, const QString& status)
{
    w.ScreenState = state;
    ShowStatus(*w.ui, status);
    w.UpdateControlStates();
    w.SavedDescription = w.ui->CmbBoxDescription->currentText().left(DescriptionComboBox::MaxDescriptionLength);
    w.ui->CmbBoxDescription->setMode(DescriptionComboBox::EntryMode);
    w.CmbBoxDescriptionChange();
}

} // namespace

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
    BeginChange(*this, ScreenState::NewProject, QStringLiteral("New project"));
    ui->CmbBoxDescription->setFocus();
}

void TMVQ40Setup::ButtonProjectEditClick()
{
    BeginChange(*this, ScreenState::EditProject, QStringLiteral("Edit project"));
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
    const FolderChange change = CheckFolderBeforeSave(*this, text, editing ? edited : -1);
    if (change.Result != FolderChange::None) {
        resume();
        TakeUpFolderChange(*this, change, edited);
        ErrorBox(FolderChangeText(change, text));
        return;
    }
    WriteResult written = WriteResult::NotWritten;
    if (editing && !ProjectFileOf(edited).isEmpty()) {
        // The project's own file is written again under its name.
        CurrentProjectFile = ProjectFileOf(edited);
        written = WriteProjectFile(ProgramDirectory + CurrentProjectFile);
        if (written == WriteResult::Written)
            RenameProject(edited, text);
    } else {
        // Another copy of the program may take the chosen name meanwhile:
        // the next one is tried.
        QString name;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            name = NewProjectFileName(*this);
            CurrentProjectFile = name;
            written = WriteProjectFile(ProgramDirectory + name, true);
            if (written != WriteResult::NameTaken)
                break;
        }
        if (written == WriteResult::NameTaken)
            ErrorBox(SaveFailureText(WriteErrorText, ProgramDirectory + name, SystemReason(EEXIST),
                                     QStringLiteral("The project is not saved.")));
        if (written == WriteResult::Written)
            AddProject(text, name);
    }
    if (written != WriteResult::Written) {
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
