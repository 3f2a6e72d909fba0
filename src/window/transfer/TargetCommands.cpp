// Read and Write: the device exchanges behind the two buttons, and the
// records they leave in the transfer history. With ReadBeforeWrite a Write
// reads the device first, as a Read does but leaving the window's settings
// as they are, and asks before it writes over settings that are not saved.
#include <cstdio>

#include "core/model/SettingNames.h"
#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "io/ProjectFile.h"
#include "session/Messages.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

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

// How many of the settings a Write changes its question names in its
// text; the details name them all.
constexpr int QuestionLines = 12;

// The question before a Write of settings with the description `written`
// over settings the saved project of that description does not hold.
QString BeforeWriteQuestion(const Workbench::BeforeWriteOutcome& found, const QString& written)
{
    QStringList lines;
    lines << QStringLiteral("The device holds \"%1\",").arg(found.Description);
    lines << (found.Found.Saved ? QStringLiteral("not the saved project %1.").arg(found.Found.Saved->FileName)
                                : QStringLiteral("and no project is saved under \"%1\".").arg(written));
    lines << QString();
    lines << QStringLiteral("The Write changes %1 setting(s):").arg(found.Changes.size());
    lines << found.ChangeLines.mid(0, QuestionLines);
    if (found.ChangeLines.size() > QuestionLines)
        lines << QStringLiteral("and %1 more (see the details)").arg(found.ChangeLines.size() - QuestionLines);
    lines << QString();
    lines << QStringLiteral("Write the settings to the device?");
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

Workbench::RecordKeeping TMVQ40Setup::TransferRecordKeeping()
{
    Workbench::RecordKeeping keeping;
    keeping.Log = [this]() -> History::Log& { return RecordLog(); };
    keeping.Program = QStringLiteral("mvq40-setup");
    keeping.Version = QStringLiteral(MVQ_VERSION_TEXT);
    keeping.Told = [](const History::AppendOutcome& kept) {
        if (kept.Status == History::AppendStatus::Appended || !kept.FirstFailure)
            return;
        const QByteArray line = "mvq40-setup: " + History::FailureLine(kept).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    };
    return keeping;
}

History::Log& TMVQ40Setup::RecordLog()
{
    if (!Records)
        Records = std::make_unique<History::Log>(History::FolderForIni(Env.IniPath));
    return *Records;
}

Workbench::Port TMVQ40Setup::TransferPort(int index) const
{
    return {PortName(index), PortDevice(index)};
}

void TMVQ40Setup::ShowImageDescription()
{
    const QString description = QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(Model.Pages.Image())));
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
    Model.Pages.Image() = ProjectImage;
    DescriptionComboBox* box = ui->CmbBoxDescription;
    box->setMode(DescriptionComboBox::ListMode);
    if (SavedDescription > QStringLiteral(" "))
        box->setCurrentIndex(FindProject(SavedDescription));
    if (box->currentIndex() < 0)
        box->setCurrentIndex(0);
    ScreenState = ScreenState::ViewProject;
}

Workbench::ReadInputs TMVQ40Setup::ReadSteps()
{
    Workbench::ReadInputs steps;
    steps.Taken = [this](const Session::ReadResult& read) {
        if (read.complete)
            Model.Pages.Image() = read.words;
        // The exchange is over: the port is closed before any message box.
        ClosePort();
        RefreshTitle();
        RefreshDataView();
        DecodeSetupImage();
        CheckSettings();
        UpdateControlStates();
        return SettingsInvalid;
    };
    steps.SavedProjectOf = [this](const QString&) -> std::optional<Workbench::SavedProject> {
        ShowImageDescription();
        DescriptionComboBox* box = ui->CmbBoxDescription;
        if (box->mode() != DescriptionComboBox::ListMode)
            return std::nullopt;
        LoadProjectImage(box->currentIndex());
        return Workbench::SavedProject{ProjectImage, CurrentProjectFile};
    };
    return steps;
}

Session::Callbacks TMVQ40Setup::ReadCallbacks()
{
    Session::Callbacks callbacks = LinkCallbacks();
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
    return callbacks;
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

    const Session::Callbacks callbacks = ReadCallbacks();
    const Workbench::ReadReport report = Transfers.Read(TransferPort(PortToOpen()), ReadSteps(), callbacks);
    // A read that failed had its box at its moment.
    if (report.Judged)
        ShowReadReport(report);
    else if (TargetVersion == 0)
        ShowTargetNotFound(*ui);

    ClosePort();
    ui->NotebookStatus->setCurrentWidget(ui->Status);
    TargetActivity = TargetActivity::TargetIdle;
    UpdateControlStates();
    ControlsMasterChange();
    RefreshTitle();
}

void TMVQ40Setup::ShowReadReport(const Workbench::ReadReport& report)
{
    ui->LabelStatTxtAddress->setText(QStringLiteral("100%"));
    ScreenState = *report.Screen;
    if (report.LeavesProject) {
        ui->CmbBoxDescription->setMode(DescriptionComboBox::EntryMode);
        CurrentProjectFile.clear();
        SavedDescription = ui->CmbBoxDescription->currentText();
    }
    RefreshTitle();
    ShowReportBox(report.Shown, report.Text,
                  Workbench::JoinDetails({report.Marks ? MarkReadDifferences(report.Same) : QString(), report.Details,
                                          HistoryPageNote(report.Kept)}));
    if (report.ScreenAfterBox)
        ScreenState = *report.ScreenAfterBox;
    if (report.Restore && ProjectCount() >= 1) {
        RestoreAfterRead();
        RefreshTitle();
        RefreshDataView();
        DecodeSetupImage();
        CheckSettings();
    }
}

void TMVQ40Setup::ShowReportBox(Workbench::Box box, const QString& text, const QString& details)
{
    if (box == Workbench::Box::Error)
        ErrorBox(text, details);
    else if (box == Workbench::Box::Info)
        InfoBox(text, details);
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

    const Workbench::Port port = TransferPort(PortToOpen());
    if (!ReadBeforeWrite || ReadBeforeWriteAllows(port))
        ShowWriteReport(Transfers.Write(port, {Model.Pages.Image(), CurrentProjectFile, {Model.Settings, Calibrate}},
                                        LinkCallbacks()));
    ClosePort();
    ui->NotebookStatus->setCurrentWidget(ui->Status);
    RefreshDataView();

    TargetActivity = TargetActivity::TargetIdle;
    UpdateControlStates();
}

std::optional<Workbench::SavedProject> TMVQ40Setup::SavedProjectOf(const ImageWords& image) const
{
    const int entry = FindProject(QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(image))));
    const QString file = entry >= 0 ? ProjectFileOf(entry) : QString();
    if (file.isEmpty())
        return std::nullopt;
    // As the file is now: another copy of the program may have saved it
    // since the window read it. A file that cannot be read saves nothing.
    const ProjectReadOutcome read = ReadProjectImage(ProgramDirectory + file, DefaultImage(Model.Settings));
    if (read.Status != ProjectReadStatus::Read)
        return std::nullopt;
    return Workbench::SavedProject{read.Image, file};
}

bool TMVQ40Setup::ReadBeforeWriteAllows(const Workbench::Port& port)
{
    const Workbench::BeforeWriteInputs inputs{
        Model.Pages.Image(),
        SavedProjectOf(Model.Pages.Image()),
        {Model.Settings, Calibrate},
        CurrentProjectFile.isEmpty() ? QStringLiteral("window") : QStringLiteral("project ") + CurrentProjectFile};
    // A failure is shown as a Read's, at its moment; the window's settings
    // stay as they are.
    const Workbench::BeforeWriteOutcome found = Transfers.ReadBeforeWrite(port, inputs, LinkCallbacks());
    // The read is over: the port is closed before any message box, and
    // opened again for the write.
    ClosePort();
    if (found.Status == Workbench::BeforeWriteStatus::ReadFailed) {
        if (TargetVersion == 0)
            ShowTargetNotFound(*ui);
        return false;
    }
    // A close asked for during the read: nothing is written, the window
    // closes once the Write has ended.
    if (CloseRequests.Watch && CloseRequests.Watch->isActive())
        return false;
    if (found.Status == Workbench::BeforeWriteStatus::Write)
        return true;
    // The read is whole: its progress says so while the question is open.
    ui->LabelStatTxtAddress->setText(QStringLiteral("100%"));
    const bool yes = Env.Dialogs->QuestionBox(
        BeforeWriteQuestion(found, QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(Model.Pages.Image())))),
        Workbench::JoinDetails({found.ChangeLines.join(u'\n'), found.Found.Details}));
    // The answer may have taken long: a close asked for meanwhile writes
    // nothing either.
    return yes && !(CloseRequests.Watch && CloseRequests.Watch->isActive());
}

QString TMVQ40Setup::HistoryPageNote(const History::AppendOutcome& kept) const
{
    if (!ui->History || kept.Status != History::AppendStatus::Appended)
        return {};
    return QStringLiteral("The History page shows the record of this %1.").arg(kept.Written.Operation);
}

void TMVQ40Setup::ShowWriteReport(const Workbench::WriteReport& report)
{
    if (report.ConnectFailed)
        ShowTargetNotFound(*ui);
    if (!report.Marks)
        return;
    // The words read back mark the data view; those not reached keep their
    // marks.
    const Session::WriteResult& written = report.Written;
    for (int at = 0; at < written.verifiedWords; ++at)
        VerifyErrors[size_t(at)] = written.wrongWords[size_t(at)] ? 1 : 0;
    // The exchange is over: the port is closed before any message box.
    ClosePort();
    ui->LabelStatTxtAddress->setText(QStringLiteral("100%"));
    ShowReportBox(
        report.Shown, report.Text,
        Workbench::JoinDetails({report.Shown == Workbench::Box::Error ? MarkVerifyErrors(written.readBack) : QString(),
                                report.Details, HistoryPageNote(report.Kept)}));
}
