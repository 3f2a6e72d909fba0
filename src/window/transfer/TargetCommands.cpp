// Read and Write: the device exchanges behind the two buttons.
#include <QElapsedTimer>

#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "session/Messages.h"
#include "session/ReadVerdict.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "window/model/DifferenceMarks.h"

namespace
{

using Session::Messages::NoResponseNotPressed;
using Session::Messages::NoResponseReleased;
using Session::Messages::VersionNotSupported;
const QString ReadOutOfRange =
    QStringLiteral("All data is read from target\r\n\r\nBut some data values is out of range   ");

// An unknown unit stays named in the status line; any other failure to
// identify shows "Not found".
void ShowTargetNotFound(Ui::TMVQ40Setup& form)
{
    if (form.LabelStatTxtTarget->text() != Session::Status::UnknownUnit)
        form.LabelStatTxtTarget->setText(Session::Status::NotFound);
    form.LabelStatTxtSoft->setText(QStringLiteral("?"));
}

} // namespace

void TMVQ40Setup::ShowImageDescription()
{
    const QString description = QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(SetupImage)));
    const int entry = FindProject(description);
    DescriptionComboBox* box = ui->CmbBoxDescription;
    if (entry >= 0) {
        box->setMode(DescriptionComboBox::ListMode);
        box->setCurrentIndex(entry);
    } else {
        box->setMode(DescriptionComboBox::EntryMode);
        box->setEditText(description);
    }
}

void TMVQ40Setup::RestoreAfterRead()
{
    const int entry = FindProject(SavedDescription);
    if (entry < 0) {
        LoadDefaultSettings();
        ControlsMasterChange();
        return;
    }
    LoadProjectImage(entry);
    SetupImage = ProjectImage;
    DescriptionComboBox* box = ui->CmbBoxDescription;
    box->setMode(DescriptionComboBox::ListMode);
    if (SavedDescription > QStringLiteral(" "))
        box->setCurrentIndex(FindProject(SavedDescription));
    if (box->currentIndex() < 0)
        box->setCurrentIndex(0);
    ScreenState = ViewProject;
}

void TMVQ40Setup::ButtonReadClick()
{
    TargetActivity = TargetReading;
    UpdateControlStates();
    ClearDifferenceMarks(*this);
    SavedDescription = ui->CmbBoxDescription->currentText().left(MaxDescriptionLength);
    CloseRequests.ReadStartDescription = ui->CmbBoxDescription->mode() == DescriptionComboBox::ListMode
                                             ? ui->CmbBoxDescription->currentText()
                                             : QString();
    ui->LabelStatTxtAction->setText(QString());
    ui->LabelStatTxtAddress->setText(QString());
    ui->NotebookStatus->setCurrentWidget(ui->Action);
    ProcessMessages();

    bool blank = false;
    bool same = true;
    bool complete = false;
    if (ConnectTarget(true)) {
        if (TargetVersion != Session::SupportedVersion) {
            ClosePort();
            ErrorBox(VersionNotSupported);
        } else {
            // Erase the window's settings within a 25 ms pause.
            QElapsedTimer prepare;
            prepare.start();
            BlankSettings();
            ShowImageDescription();
            CurrentProjectFile.clear();
            RefreshTitle();
            UpdateControlStates();
            const int left = 25 - int(prepare.elapsed());
            if (left > 0)
                Pause(left);

            complete = RunBlockLoop(
                BlockPass::Reading,
                [&](int address, const Wire::BlockWords& words) {
                    for (int i = 0; i < Wire::BlockWordCount; ++i) {
                        // A blank header or setting keeps its erased word.
                        if (Session::MakesBlank(address + i, words[size_t(i)]))
                            blank = true;
                        else
                            SetupImage[size_t(address + i)] = words[size_t(i)];
                    }
                },
                [&](int) {
                    ClosePort();
                    ErrorBox(NoResponseNotPressed);
                    RestoreAfterRead();
                });
        }
    }
    // The exchange is over: the port is closed before any message box.
    const bool portStayedOpen = Link.PortOpen;
    ClosePort();

    RefreshTitle();
    RefreshDataView();
    DecodeSetupImage();
    CheckSettings();
    UpdateControlStates();

    if (portStayedOpen && TargetVersion == Session::SupportedVersion && complete) {
        ShowImageDescription();
        ui->LabelStatTxtAddress->setText(QStringLiteral("100%"));
        DescriptionComboBox* box = ui->CmbBoxDescription;
        if (box->mode() == DescriptionComboBox::EntryMode) {
            ScreenState = NewProject;
        } else {
            LoadProjectImage(box->currentIndex());
            if (SetupImage == ProjectImage) {
                ScreenState = ViewProject;
            } else {
                same = false;
                ScreenState = NewProject;
                box->setMode(DescriptionComboBox::EntryMode);
                CurrentProjectFile.clear();
                SavedDescription = box->currentText();
            }
        }
        RefreshTitle();
        const QString details = blank ? QString() : MarkReadDifferences(*this, same);
        if (blank) {
            ErrorBox(QStringLiteral("The Target setup data is blank   \r\n"));
            if (ProjectCount() >= 1) {
                RestoreAfterRead();
                RefreshTitle();
                RefreshDataView();
                DecodeSetupImage();
                CheckSettings();
            }
        } else if (SettingsInvalid && same) {
            ErrorBox(ReadOutOfRange, details);
            ScreenState = NewProject;
        } else if (SettingsInvalid) {
            ErrorBox(ReadOutOfRange +
                         QStringLiteral("\r\n\r\nAnd some data is different from\r\nanother saved Project with\r\n"
                                        "the same Desciption"),
                     details);
            ScreenState = NewProject;
        } else if (!same) {
            ErrorBox(QStringLiteral("All data is read from target\r\n\r\nBut some data is different from   \r\n"
                                    "another saved Project with\r\nthe same Desciption"),
                     details);
            ScreenState = NewProject;
        } else {
            InfoBox(QStringLiteral("All data is read from Target   \r\n"));
        }
    } else if (TargetVersion == 0) {
        ShowTargetNotFound(*ui);
    }

    ClosePort();
    ui->NotebookStatus->setCurrentWidget(ui->Status);
    TargetActivity = TargetIdle;
    UpdateControlStates();
    ControlsMasterChange();
    RefreshTitle();
}

void TMVQ40Setup::ButtonWriteClick()
{
    int errors = 0;
    TargetActivity = TargetWriting;
    UpdateControlStates();
    CheckSettings();
    if (SettingsInvalid) {
        // Refused before the port is touched; the status line keeps its page.
        ErrorBox(SettingsErrorText);
        TargetActivity = TargetIdle;
        UpdateControlStates();
        return;
    }
    ClearDifferenceMarks(*this);
    ui->LabelStatTxtAction->setText(QString());
    ui->LabelStatTxtAddress->setText(QString());
    ui->NotebookStatus->setCurrentWidget(ui->Action);
    ProcessMessages();

    if (!ConnectTarget(true)) {
        ShowTargetNotFound(*ui);
    } else if (TargetVersion != Session::SupportedVersion) {
        ClosePort();
        ErrorBox(VersionNotSupported);
    } else {
        Pause(25);
        bool complete = RunBlockLoop(BlockPass::Writing, {}, [&](int address) {
            ClosePort();
            ErrorBox(address == 0 ? NoResponseNotPressed : NoResponseReleased);
        });
        ImageWords readBack = SetupImage;
        if (complete) {
            Pause(25);
            complete = RunBlockLoop(
                BlockPass::Verifying,
                [&](int address, const Wire::BlockWords& words) {
                    for (int i = 0; i < Wire::BlockWordCount; ++i) {
                        const size_t at = size_t(address + i);
                        readBack[at] = words[size_t(i)];
                        VerifyErrors[at] = words[size_t(i)] != SetupImage[at] ? 1 : 0;
                        errors += VerifyErrors[at];
                    }
                },
                [&](int) {
                    ClosePort();
                    ErrorBox(NoResponseReleased);
                });
        }
        // The exchange is over: the port is closed before any message box.
        const bool portStayedOpen = Link.PortOpen;
        ClosePort();
        ui->LabelStatTxtAddress->setText(QStringLiteral("100%"));
        if (errors > 0)
            ErrorBox(Session::Messages::VerifyErrors(errors), VerifyDetails(*this, readBack));
        else if (portStayedOpen && complete)
            InfoBox(QStringLiteral("All data is written to target   \r\n"));
    }
    ClosePort();
    ui->NotebookStatus->setCurrentWidget(ui->Status);
    RefreshDataView();

    TargetActivity = TargetIdle;
    UpdateControlStates();
}
