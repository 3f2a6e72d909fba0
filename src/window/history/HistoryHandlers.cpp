// The window's side of the History page: what the page takes from the
// window, the switch that leaves it out, the refresh after a transfer, and
// a record's image opened as a new project.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>

#include "core/model/SetupImage.h"
#include "core/profile/ProfileFile.h"
#include "core/text/Cp1252.h"
#include "history/History.h"
#include "history/RecordChoice.h"
#include "window/DescriptionComboBox.h"
#include "window/MVQ40a.h"
#include "window/history/HistoryPage.h"

QString TMVQ40Setup::AskRecordFileName(const QString& proposed)
{
    // The toolkit's own dialog, the same on every desktop.
    QFileDialog dialog(this, QStringLiteral("Save the commissioning record"), proposed,
                       QStringLiteral("PDF files (*.pdf)"));
    dialog.setObjectName(QStringLiteral("RecordFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(proposed);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

void TMVQ40Setup::InitHistory()
{
    // [Setup] History=0: the window without the page, its tab or its
    // controls.
    if (!Env.HistoryPage || !Ini->GetBool("Setup", "History", true)) {
        RemoveHistoryPage();
        return;
    }
    HistoryPage::Window window;
    window.Folder = [this] { return History::FolderForIni(Env.IniPath); };
    window.PortDevice = [this] {
        const QString device = PortDevice(PortList()->currentIndex());
        if (device.isEmpty())
            return device;
        // The device as a record names it: its stable name where it has one.
        const QString byId = History::ByIdNameOf(device);
        return byId.isEmpty() ? device : byId;
    };
    window.Settings = &Model.Settings;
    window.CalibrateOption = Calibrate;
    window.Transferring = [this] { return TargetActivity != TargetActivity::TargetIdle; };
    window.RunPrintDialog = [this](QPrinter& printer) { return RunPrintDialog(printer); };
    window.ErrorBox = [this](const QString& text, const QString& details) { ErrorBox(text, details); };
    window.OpenAsProject = [this](const ImageWords& image) { OpenRecordAsProject(image); };
    window.SaveFileName = [this](const QString& proposed) { return AskRecordFileName(proposed); };
    window.ProgramDirectory = ProgramDirectory;
    window.Formats = Print.Formats;
    window.PrintTitle = BaseTitle;
    ShownHistoryPage()->Attach(std::move(window));
    // The option of the window's Write, as the INI file set it.
    QCheckBox* readFirst = ShownHistoryPage()->ReadBeforeWrite();
    readFirst->setChecked(ReadBeforeWrite);
    connect(readFirst, &QCheckBox::toggled, this, [this](bool on) { ReadBeforeWrite = on; });
}

void TMVQ40Setup::HistoryTransferEnded()
{
    if (HistoryPage* page = ShownHistoryPage())
        page->TransferEnded();
}

void TMVQ40Setup::OpenRecordAsProject(const ImageWords& image)
{
    // Only where a Read could replace the settings shown: never over a
    // project being changed, never while a transfer runs.
    if ((ScreenState != ScreenState::ViewProject && ScreenState != ScreenState::NewProject) ||
        TargetActivity != TargetActivity::TargetIdle) {
        InfoBox(QStringLiteral("Save or cancel the project being changed first   \r\n"));
        return;
    }
    DescriptionComboBox* box = DescriptionBox();
    if (ScreenState == ScreenState::ViewProject)
        SavedDescription = box->currentText().left(DescriptionComboBox::MaxDescriptionLength);
    ClearDifferenceMarks();
    Model.Pages.Image() = image;
    ScreenState = ScreenState::NewProject;
    CurrentProjectFile.clear();
    UpdateControlStates();
    box->setMode(DescriptionComboBox::EntryMode);
    box->setEditText(QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(Model.Pages.Image()))));
    ShowChangeStatus(QStringLiteral("New project"));
    ShowSetupImage();
    ShowMasterTab();
    box->setFocus();
}
