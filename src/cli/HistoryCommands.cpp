// The transfer history of the command line: the records of its reads,
// writes and verifies.
#include "cli/Cli.h"

#include "core/model/SettingNames.h"
#include "io/FilePaths.h"
#include "session/DeviceSession.h"
#include "session/Messages.h"

namespace
{

const QString ProgramName = QStringLiteral("mvq40-cli");

} // namespace

void Cli::KeepRecord(History::Transfer transfer)
{
    transfer.Program = ProgramName;
    transfer.Version = QStringLiteral(MVQ_VERSION);
    transfer.Port = PortName;
    transfer.Device = DevicePath;
    if (!Records)
        Records = std::make_unique<History::Log>(History::FolderForIni(IniPath));
    const History::AppendOutcome kept = Records->Append(transfer);
    if (Options.Json)
        Document.insert(QStringLiteral("history"), History::RecordNote(kept));
    if (kept.Status != History::AppendStatus::Appended && kept.FirstFailure)
        WriteText(stderr, QStringLiteral("mvq40-cli: ") + TerminalLine(History::FailureLine(kept)) + u'\n');
}

History::Transfer Cli::ReadTransfer(const Session::ReadResult& read) const
{
    History::Transfer transfer;
    // The read of verify is the verify's record; read -o names its file.
    const bool verifying = Options.Command == QLatin1String("verify");
    transfer.Operation = verifying ? QStringLiteral("verify") : QStringLiteral("read");
    if (verifying)
        transfer.ProjectFile = DisplayPath(Options.Operands[0]);
    else if (Options.Command == QLatin1String("read") && !Options.Output.isEmpty())
        transfer.ProjectFile = DisplayPath(Options.Output);
    transfer.UnitVersion = read.connect.version;
    if (read.complete) {
        transfer.Image = read.words;
        transfer.Outcome = QStringLiteral("read");
    } else {
        transfer.Outcome = History::FailedOutcome(read.message.isEmpty() ? read.connect.message : read.message);
    }
    return transfer;
}

void Cli::RecordWrite(const Session::WriteResult& written, const ImageWords& image, const QString& path)
{
    History::Transfer transfer;
    transfer.Operation = QStringLiteral("write");
    transfer.UnitVersion = written.connect.version;
    transfer.ProjectFile = DisplayPath(path);
    transfer.Image = image;
    const bool completed = written.written && written.failure == Session::Failure::None;
    QString message = written.message.isEmpty() ? written.connect.message : written.message;
    if (written.written && !completed && written.verifyErrors > 0)
        message += Session::Messages::VerifyErrors(written.verifyErrors);
    const ImageNames names(Lists, CalibrationShownFor(image));
    transfer.Outcome = History::WriteOutcome(completed, written.verified, written.verifyErrors,
                                             names.Differences(image, written.readBack),
                                             message.isEmpty() ? Session::Messages::NoResponseReleased : message);
    KeepRecord(transfer);
}

void Cli::RecordVerify(const ImageWords& file, const ImageWords& device)
{
    int wrong = 0;
    for (int word = 0; word < ImageSize; ++word)
        wrong += file[size_t(word)] != device[size_t(word)];
    const ImageNames names(Lists, CalibrationShownFor(file) || CalibrationShownFor(device));
    LastRead.Outcome =
        wrong == 0 ? QStringLiteral("verified") : History::VerifyErrorsOutcome(wrong, names.Differences(file, device));
    KeepRecord(LastRead);
}
