/*
 * Runs the reads, writes and verifies of a device through one session and turns each result into a
 * report and history records. Every transfer opens with work placed in the session's prepare
 * callback, then judges the result and appends its record through Keep. The members AsFoundDevice
 * and AsFoundId link transfers: a judged read stores its record's id there, and the next transfer
 * takes it, so a write can name the read that came just before it. ReadBeforeWrite builds on Read
 * and leaves that link in place for the write that follows.
 */
#include "workbench/Transfers.h"

#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "session/Messages.h"
#include "workbench/HistoryView.h"

namespace Workbench
{

namespace ReadTexts
{
const QString Blank = QStringLiteral("The Target setup data is blank   \r\n");
const QString Read = QStringLiteral("All data is read from Target   \r\n");
const QString OutOfRange =
    QStringLiteral("All data is read from target\r\n\r\nBut some data values is out of range   ");
// Built from OutOfRange when the program starts, and such constants are set up in the order they
// stand in this file, so it has to stay below OutOfRange.
const QString OutOfRangeAndOther =
    OutOfRange + QStringLiteral("\r\n\r\nAnd some data is different from\r\nanother saved Project with\r\n"
                                "the same Desciption");
const QString Different = QStringLiteral("All data is read from target\r\n\r\nBut some data is different from   \r\n"
                                         "another saved Project with\r\nthe same Desciption");
} // namespace ReadTexts

const QString WrittenText = QStringLiteral("All data is written to target   \r\n");

QString JoinDetails(const QStringList& parts)
{
    // Empty parts are dropped before joining, so they leave no stray blank lines: "", "a", "b"
    // gives "a", a blank line, "b".
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral("\n\n"));
}

namespace
{

// The callbacks of a transfer with `before` run first within the pause
// before the first block, then the caller's own.
Session::Callbacks PreparedBy(const Session::Callbacks& callbacks, std::function<void()> before)
{
    // Works on a copy, so the caller's callbacks stay unchanged. `before` is called without a test
    // and must be set, while the caller's prepare may be empty. The functions passed in below
    // capture locals by reference, so the result may be used only until the session call of the
    // same method returns.
    Session::Callbacks prepared = callbacks;
    prepared.prepare = [before = std::move(before), after = callbacks.prepare] {
        before();
        if (after)
            after();
    };
    return prepared;
}

// What a judged read says of the saved projects: which one the device
// holds, or that it holds none; nothing for a blank device.
QString ProjectLine(const ReadReport& report)
{
    // Blank is ruled out first, then a missing project, since the texts after that read Saved's
    // file name.
    if (report.Findings.verdict == Session::ReadVerdict::Blank)
        return {};
    if (!report.Saved)
        return QStringLiteral("No saved project has the description \"%1\".").arg(report.Description);
    if (!report.Findings.differsFromProject)
        return QStringLiteral("The device holds the saved project %1.").arg(report.Saved->FileName);
    return QStringLiteral("The device does not hold the saved project %1 of its description.")
        .arg(report.Saved->FileName);
}

// The box of a judged read.
void WordVerdict(ReadReport& report)
{
    using Session::ReadVerdict;
    // Sets only the fields a verdict needs and relies on the report's defaults for the rest. Same
    // and Unknown share a box; the details tell them apart, by naming the saved project or saying
    // that there is none.
    switch (report.Findings.verdict) {
    case ReadVerdict::Blank:
        report.Shown = Box::Error;
        report.Text = ReadTexts::Blank;
        report.Restore = true;
        break;
    case ReadVerdict::Invalid:
        report.Shown = Box::Error;
        report.Text = report.Findings.differsFromProject ? ReadTexts::OutOfRangeAndOther : ReadTexts::OutOfRange;
        report.ScreenAfterBox = ScreenState::NewProject;
        break;
    case ReadVerdict::Different:
        report.Shown = Box::Error;
        report.Text = ReadTexts::Different;
        report.ScreenAfterBox = ScreenState::NewProject;
        break;
    case ReadVerdict::Same:
    case ReadVerdict::Unknown:
        report.Shown = Box::Info;
        report.Text = ReadTexts::Read;
        break;
    }
}

} // namespace

// The session is held by reference and has to outlive this object.
Transfers::Transfers(Session::DeviceSession& session, RecordKeeping records)
    : Session(session), Records(std::move(records))
{
}

// Takes the transfer by value and stamps program and port on it, so callers need not fill these
// in. Records.Log must be set, as it is called untested; Told is optional and hears of failed
// appends too.
History::AppendOutcome Transfers::Keep(History::Transfer transfer, const Port& port)
{
    transfer.Program = Records.Program;
    transfer.Version = Records.Version;
    transfer.Port = port.Name;
    transfer.Device = port.Device;
    const History::AppendOutcome kept = Records.Log().Append(transfer);
    if (Records.Told)
        Records.Told(kept);
    return kept;
}

QString Transfers::NewId()
{
    return Records.Log().NewId();
}

// Both members are cleared even when the device does not match, because any transfer in between
// ends the link. After a read of A, a write to B gets an empty id, and a later write to A gets one
// as well.
QString Transfers::TakeAsFound(const QString& device)
{
    const QString id = AsFoundDevice == device ? AsFoundId : QString();
    AsFoundDevice.clear();
    AsFoundId.clear();
    return id;
}

void Transfers::SetAsFound(const QString& device, const QString& id)
{
    AsFoundDevice = device;
    AsFoundId = id;
}

ReadReport Transfers::Read(const Port& port, const ReadInputs& inputs, const Session::Callbacks& callbacks)
{
    ReadReport report;
    // What the read's record names is looked up in the pause before the
    // first block.
    Session::Callbacks reading = PreparedBy(callbacks, [&] { Records.Log().Prepare(port.Device); });
    // Shared with the finishing callback by reference; it tells the code after the read whether
    // the record has already been appended, so that none is kept twice.
    bool kept = false;
    // The record is made from `done`, as report.Read is not filled until the session returns. The
    // caller's finishing runs first.
    if (inputs.Recording == ReadRecording::InFinalPause)
        reading.finishing = [&, finishing = callbacks.finishing](const Session::ReadResult& done) {
            if (finishing)
                finishing(done);
            report.Kept = Keep(History::ReadRecord(done), port);
            kept = true;
        };
    report.Read = Session.Read(port.Device, port.Name, reading);
    const Session::ReadResult& read = report.Read;
    // Called before the judged test, so the caller sees failed reads too. Without the callback the
    // settings count as valid.
    const bool settingsInvalid = inputs.Taken && inputs.Taken(read);
    // Having every word is not enough: a read whose port was lost by the end is not judged, even
    // if complete.
    report.Judged = read.portHeld && read.complete;
    if (inputs.Recording == ReadRecording::ByCaller && read.complete) {
        // Applies to a complete read even if the port was not held; the branch below keeps only
        // reads that failed and have no record yet.
        report.Unkept = History::ReadRecord(read);
    } else if (!kept && !report.Judged) {
        History::Transfer transfer = History::ReadRecord(read);
        // The words may all be there though the port was lost, so the outcome is set to a failure
        // explicitly. The connect's message steps in when the read has none of its own.
        if (!read.portHeld)
            transfer.Outcome = History::FailedOutcome(read.message.isEmpty() ? read.connect.message : read.message);
        report.Kept = Keep(transfer, port);
        kept = true;
    }
    if (!report.Judged) {
        // A read that failed is no as-found of a later Write.
        TakeAsFound(port.Device);
        if (read.complete && kept)
            report.UnfinishedWrite = History::UnfinishedWriteNoteFor(report.Kept);
        return report;
    }

    report.Description = QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(read.words)));
    if (inputs.SavedProjectOf)
        report.Saved = inputs.SavedProjectOf(report.Description);
    // Points into report.Saved, or is null without a saved project, so there is nothing to differ
    // from.
    report.Findings = Session::JudgeRead(read.words, settingsInvalid, report.Saved ? &report.Saved->Image : nullptr);
    const bool differs = report.Findings.differsFromProject;
    // What was read and is not its saved project any more is a new project
    // under its description.
    report.Screen = report.Saved && !differs ? ScreenState::ViewProject : ScreenState::NewProject;
    // True only if a saved project exists and differs. With none the screen is a new project too,
    // but there is no project to leave.
    report.LeavesProject = report.Saved && differs;

    if (inputs.Recording == ReadRecording::AfterVerdict) {
        History::Transfer transfer = History::ReadRecord(read);
        // The record names a project only if the device really holds it, so a differing or blank
        // device leaves the field empty.
        if (report.Saved && !differs && report.Findings.verdict != Session::ReadVerdict::Blank)
            transfer.ProjectFile = report.Saved->FileName;
        report.Kept = Keep(transfer, port);
    }
    // The id comes from the append, so this has to follow it. Under ByCaller nothing has been
    // appended yet, and the caller can supply the id through SetAsFound after its own Keep.
    SetAsFound(port.Device, report.Kept.Written.Id);
    if (!report.Unkept)
        report.UnfinishedWrite = History::UnfinishedWriteNoteFor(report.Kept);

    WordVerdict(report);
    report.Marks = report.Findings.verdict != Session::ReadVerdict::Blank;
    report.Same = !differs;
    // Joined last, since it draws on the findings, the unfinished write's note and the append's
    // outcome set above.
    report.Details = JoinDetails({ProjectLine(report), report.UnfinishedWrite, History::RecordNote(report.Kept)});
    return report;
}

WriteReport Transfers::Write(const Port& port, const WriteInputs& inputs, const Session::Callbacks& callbacks)
{
    WriteReport report;
    // Taken before the session starts, so the link is used up even if the write fails to connect.
    const QString asFound = TakeAsFound(port.Device);
    // One id goes into both the started record and the outcome's record, which ties the two
    // together.
    const QString id = NewId();
    // The started record's append outcome is not looked at here: a history that cannot be written
    // does not stop the write.
    report.Written =
        Session.Write(port.Device, port.Name, inputs.Image, PreparedBy(callbacks, [&] {
                          Keep(History::WriteStartedRecord(inputs.Image, inputs.ProjectFile, id, asFound), port);
                      }));
    const Session::WriteResult& written = report.Written;
    // Appended whatever the result, a failed connect included.
    report.Kept =
        Keep(History::WriteRecord(written, inputs.Image, inputs.ProjectFile, id, asFound, inputs.Naming), port);
    // Only a record that could not be kept is told in the write's box.
    report.Details =
        report.Kept.Status == History::AppendStatus::Appended ? QString() : History::RecordNote(report.Kept);
    // A failed connect and an unsupported version both leave Marks false and show no box from
    // here. After that, verify errors are tested first, so they are told even if the port was lost
    // later; success needs both the port held and the verify done.
    if (written.connect.failure != Session::Failure::None) {
        report.ConnectFailed = true;
    } else if (written.failure != Session::Failure::VersionNotSupported) {
        report.Marks = true;
        if (written.verifyErrors > 0) {
            report.Shown = Box::Error;
            report.Text = Session::Messages::VerifyErrors(written.verifyErrors);
        } else if (written.portHeld && written.verified) {
            report.Shown = Box::Info;
            report.Text = WrittenText;
        }
    }
    return report;
}

std::vector<SettingDifference> WriteChanges(const History::Naming& naming, const ImageWords& asFound,
                                            const ImageWords& image)
{
    // Either image showing the calibration is enough; judged by one alone, a write that turns it
    // on or off could lose those settings from the list.
    const ImageNames names(naming.Settings, CalibrationShown(naming.CalibrateOption, image) ||
                                                CalibrationShown(naming.CalibrateOption, asFound));
    return names.Differences(asFound, image);
}

QStringList WriteChangeLines(const std::vector<SettingDifference>& changes, const QString& imageName)
{
    return DifferenceTexts(changes, QStringLiteral("device"), imageName);
}

BeforeWriteOutcome Transfers::ReadBeforeWrite(const Port& port, const BeforeWriteInputs& inputs,
                                              const Session::Callbacks& callbacks)
{
    // Status starts as Write, so the early return for a blank device means go ahead, with no
    // changes listed.
    BeforeWriteOutcome outcome;
    // Recording stays at AfterVerdict, so Read itself keeps the record and sets the as-found.
    // Taken is left empty, so values out of range play no part here.
    ReadInputs reading;
    // The device is judged against the saved project of the description
    // being written, whatever description it holds: its record names that
    // project exactly when the device holds it.
    reading.SavedProjectOf = [&](const QString&) { return inputs.Saved; };
    outcome.Found = Read(port, reading, callbacks);
    const ReadReport& found = outcome.Found;
    if (!found.Judged) {
        outcome.Status = BeforeWriteStatus::ReadFailed;
        outcome.Reason = found.Read.message.isEmpty() ? found.Read.connect.message : found.Read.message;
        return outcome;
    }
    outcome.Description = found.Description;
    if (found.Findings.verdict == Session::ReadVerdict::Blank)
        return outcome;
    outcome.Changes = WriteChanges(inputs.Naming, found.Read.words, inputs.Image);
    outcome.ChangeLines = WriteChangeLines(outcome.Changes, inputs.ImageName);
    const bool holdsSaved = inputs.Saved && !found.Findings.differsFromProject;
    // Asks only when both tests fail. A device that holds the saved project goes on even if the
    // image changes it, and so does one that already equals the image; the changes are listed
    // either way.
    if (!holdsSaved && found.Read.words != inputs.Image)
        outcome.Status = BeforeWriteStatus::Ask;
    return outcome;
}

QString WriteFailureText(const Session::WriteResult& written)
{
    // The two texts are joined with nothing between them, so any separator has to come from the
    // texts themselves.
    return written.verifyErrors > 0 ? written.message + Session::Messages::VerifyErrors(written.verifyErrors)
                                    : written.message;
}

VerifyReport Transfers::Verify(const Port& port, const ImageWords& file, const QString& projectFile,
                               const History::Naming& naming, const QString& blankText,
                               const Session::Callbacks& callbacks)
{
    VerifyReport report;
    report.Read =
        Session.Read(port.Device, port.Name, PreparedBy(callbacks, [&] { Records.Log().Prepare(port.Device); }));
    const Session::ReadResult& read = report.Read;
    // Kept before the completeness test, so a failed verify leaves a record as well.
    report.Kept = Keep(History::VerifyRecord(read, file, projectFile, naming, blankText), port);
    // The returned id is dropped on purpose: a verify is a transfer in between, so an earlier read
    // no longer counts as the as-found of a later write.
    TakeAsFound(port.Device);
    if (!read.complete)
        return report;
    // Only the blank verdict matters here, so neither invalid settings nor a saved project is
    // passed in.
    report.Blank = Session::JudgeRead(read.words, false, nullptr).verdict == Session::ReadVerdict::Blank;
    report.Compared = !report.Blank;
    // Each comparison adds 0 or 1, so two differing words give 2. The count also runs for a blank
    // device, and stays 0 after an incomplete read; zero therefore means equal only when Compared
    // is true.
    for (size_t word = 0; word < ImageSize; ++word)
        report.WrongWords += file[word] != read.words[word];
    return report;
}

} // namespace Workbench
