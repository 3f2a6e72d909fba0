// Read and Write: the device exchanges behind the two buttons, and the
// records they leave in the transfer history.
#include <cstdio>

#include "core/model/SettingNames.h"
#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "history/TransferRecords.h"
#include "session/Messages.h"
#include "session/ReadVerdict.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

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

// The status line turns to the transfer's page, its action and progress
// empty.
void ShowActionPage(Ui::TMVQ40Setup& form)
{
    form.LabelStatTxtAction->setText(QString());
    form.LabelStatTxtAddress->setText(QString());
    form.NotebookStatus->setCurrentWidget(form.Action);
}

QString Details(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral("\n\n"));
}

} // namespace

History::AppendOutcome TMVQ40Setup::KeepRecord(History::Transfer transfer, int index)
{
    transfer.Program = QStringLiteral("mvq40-setup");
    transfer.Version = QStringLiteral(MVQ_VERSION_TEXT);
    transfer.Port = PortName(index);
    transfer.Device = PortDevice(index);
    const History::AppendOutcome kept = RecordLog().Append(transfer);
    if (kept.Status != History::AppendStatus::Appended && kept.FirstFailure) {
        const QByteArray line = "mvq40-setup: " + History::FailureLine(kept).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    return kept;
}

History::Log& TMVQ40Setup::RecordLog()
{
    if (!Records)
        Records = std::make_unique<History::Log>(History::FolderForIni(Env.IniPath));
    return *Records;
}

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
    ScreenState = ScreenState::ViewProject;
}

void TMVQ40Setup::ButtonReadClick()
{
    TargetActivity = TargetActivity::TargetReading;
    UpdateControlStates();
    ClearDifferenceMarks();
    SavedDescription = ui->CmbBoxDescription->currentText().left(MaxDescriptionLength);
    CloseRequests.ReadStartDescription = ui->CmbBoxDescription->mode() == DescriptionComboBox::ListMode
                                             ? ui->CmbBoxDescription->currentText()
                                             : QString();
    ShowActionPage(*ui);
    ProcessMessages();

    Session::Callbacks callbacks = LinkCallbacks(true);
    // Within the pause before the first block: the window's settings are
    // erased and the description shown is the one being read.
    callbacks.prepare = [this] {
        BlankSettings();
        ShowImageDescription();
        CurrentProjectFile.clear();
        RefreshTitle();
        UpdateControlStates();
    };
    callbacks.failed = [this, box = callbacks.failed](Session::Failure failure, const QString& message,
                                                      const Session::ConnectResult& connect) {
        box(failure, message, connect);
        if (failure == Session::Failure::Silence)
            RestoreAfterRead();
    };
    const int index = PortToOpen();
    const Session::ReadResult read = Device.Read(PortDevice(index), PortName(index), callbacks);
    if (read.complete)
        SetupImage = read.words;
    // The exchange is over: the port is closed before any message box.
    ClosePort();

    RefreshTitle();
    RefreshDataView();
    DecodeSetupImage();
    CheckSettings();
    UpdateControlStates();

    if (read.portHeld && read.complete) {
        ShowReadVerdict(read, index);
    } else {
        // A read that failed: its box was shown at its moment. It is no
        // as-found of a later Write.
        History::Transfer transfer = History::ReadRecord(read);
        if (!read.portHeld)
            transfer.Outcome = History::FailedOutcome(read.message.isEmpty() ? read.connect.message : read.message);
        KeepRecord(transfer, index);
        AsFoundDevice.clear();
        AsFoundId.clear();
        if (TargetVersion == 0)
            ShowTargetNotFound(*ui);
    }

    ClosePort();
    ui->NotebookStatus->setCurrentWidget(ui->Status);
    TargetActivity = TargetActivity::TargetIdle;
    UpdateControlStates();
    ControlsMasterChange();
    RefreshTitle();
}

void TMVQ40Setup::ShowReadVerdict(const Session::ReadResult& read, int index)
{
    ShowImageDescription();
    ui->LabelStatTxtAddress->setText(QStringLiteral("100%"));
    DescriptionComboBox* box = ui->CmbBoxDescription;
    const bool saved = box->mode() == DescriptionComboBox::ListMode;
    if (saved)
        LoadProjectImage(box->currentIndex());
    // The saved project of the device's description, if there is one.
    const QString projectFile = saved ? CurrentProjectFile : QString();
    const Session::ReadFindings findings =
        Session::JudgeRead(SetupImage, SettingsInvalid, saved ? &ProjectImage : nullptr);
    if (!saved) {
        ScreenState = ScreenState::NewProject;
    } else if (!findings.differsFromProject) {
        ScreenState = ScreenState::ViewProject;
    } else {
        // What was read is not that project any more: a new one under its
        // description.
        ScreenState = ScreenState::NewProject;
        box->setMode(DescriptionComboBox::EntryMode);
        CurrentProjectFile.clear();
        SavedDescription = box->currentText();
    }
    RefreshTitle();
    using Session::ReadVerdict;
    // Which saved project the device holds, and the read's record.
    const QString description = QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(SetupImage)));
    History::Transfer transfer = History::ReadRecord(read);
    QString project;
    if (findings.verdict == ReadVerdict::Blank) {
    } else if (!saved) {
        project = QStringLiteral("No saved project has the description \"%1\".").arg(description);
    } else if (!findings.differsFromProject) {
        transfer.ProjectFile = projectFile;
        project = QStringLiteral("The device holds the saved project %1.").arg(projectFile);
    } else {
        project = QStringLiteral("The device does not hold the saved project %1 of its description.").arg(projectFile);
    }
    const History::AppendOutcome kept = KeepRecord(transfer, index);
    // The as-found of a Write that follows with no other transfer between.
    AsFoundDevice = PortDevice(index);
    AsFoundId = kept.Written.Id;
    const QString unfinished = History::UnfinishedWriteNoteFor(kept);
    const QString note = History::RecordNote(kept);
    const QString details =
        findings.verdict == ReadVerdict::Blank
            ? Details({unfinished, note})
            : Details({MarkReadDifferences(!findings.differsFromProject), project, unfinished, note});
    switch (findings.verdict) {
    case ReadVerdict::Blank:
        ErrorBox(QStringLiteral("The Target setup data is blank   \r\n"), details);
        if (ProjectCount() >= 1) {
            RestoreAfterRead();
            RefreshTitle();
            RefreshDataView();
            DecodeSetupImage();
            CheckSettings();
        }
        break;
    case ReadVerdict::Invalid:
        ErrorBox(findings.differsFromProject
                     ? ReadOutOfRange +
                           QStringLiteral("\r\n\r\nAnd some data is different from\r\nanother saved Project with\r\n"
                                          "the same Desciption")
                     : ReadOutOfRange,
                 details);
        ScreenState = ScreenState::NewProject;
        break;
    case ReadVerdict::Different:
        ErrorBox(QStringLiteral("All data is read from target\r\n\r\nBut some data is different from   \r\n"
                                "another saved Project with\r\nthe same Desciption"),
                 details);
        ScreenState = ScreenState::NewProject;
        break;
    case ReadVerdict::Same:
    case ReadVerdict::Unknown:
        InfoBox(QStringLiteral("All data is read from Target   \r\n"), details);
        break;
    }
}

void TMVQ40Setup::ButtonWriteClick()
{
    TargetActivity = TargetActivity::TargetWriting;
    UpdateControlStates();
    CheckSettings();
    if (SettingsInvalid) {
        // Refused before the port is touched; the status line keeps its page.
        ErrorBox(SettingsErrorText);
        TargetActivity = TargetActivity::TargetIdle;
        UpdateControlStates();
        return;
    }
    ClearDifferenceMarks();
    ShowActionPage(*ui);
    ProcessMessages();

    const int index = PortToOpen();
    // The as-found: the read of this port just before, in this run.
    const QString asFound = AsFoundDevice == PortDevice(index) ? AsFoundId : QString();
    AsFoundDevice.clear();
    AsFoundId.clear();
    // The write is journalled: its first record goes in the pause before
    // the first block, its outcome once the verify is over.
    const QString id = RecordLog().NewId();
    Session::Callbacks callbacks = LinkCallbacks(true);
    callbacks.prepare = [&] {
        KeepRecord(History::WriteStartedRecord(SetupImage, CurrentProjectFile, id, asFound), index);
    };
    const Session::WriteResult written = Device.Write(PortDevice(index), PortName(index), SetupImage, callbacks);
    const History::Transfer transfer =
        History::WriteRecord(written, SetupImage, CurrentProjectFile, id, asFound, {Model.Settings, Calibrate});
    const History::AppendOutcome kept = KeepRecord(transfer, index);
    // Only a record that could not be kept is told in the write's box.
    const QString note = kept.Status == History::AppendStatus::Appended ? QString() : History::RecordNote(kept);
    if (written.connect.failure != Session::Failure::None) {
        ShowTargetNotFound(*ui);
    } else if (written.failure != Session::Failure::VersionNotSupported) {
        // The words read back mark the data view; those not reached keep
        // their marks.
        for (int at = 0; at < written.verifiedWords; ++at)
            VerifyErrors[size_t(at)] = written.wrongWords[size_t(at)] ? 1 : 0;
        // The exchange is over: the port is closed before any message box.
        ClosePort();
        ui->LabelStatTxtAddress->setText(QStringLiteral("100%"));
        if (written.verifyErrors > 0)
            ErrorBox(Session::Messages::VerifyErrors(written.verifyErrors),
                     Details({MarkVerifyErrors(written.readBack), note}));
        else if (written.portHeld && written.verified)
            InfoBox(QStringLiteral("All data is written to target   \r\n"), note);
    }
    ClosePort();
    ui->NotebookStatus->setCurrentWidget(ui->Status);
    RefreshDataView();

    TargetActivity = TargetActivity::TargetIdle;
    UpdateControlStates();
}
